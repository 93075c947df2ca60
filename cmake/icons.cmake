# The program icon: assets/icon.svg is its one source; each PNG is rendered from it at its
# own size (nothing is scaled from a smaller picture).
find_program(VELKIN_RSVG_CONVERT rsvg-convert REQUIRED)
set(VELKIN_ICON_SVG "${CMAKE_SOURCE_DIR}/assets/icon.svg")

# Adds the rule that renders the icon as a size x size PNG at output.
function(velkin_icon_png size output)
  get_filename_component(dir "${output}" DIRECTORY)
  add_custom_command(OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
    COMMAND "${VELKIN_RSVG_CONVERT}" --width=${size} --height=${size} --format=png
            --output "${output}" "${VELKIN_ICON_SVG}"
    DEPENDS "${VELKIN_ICON_SVG}"
    COMMENT "Icon ${size}x${size}"
    VERBATIM)
endfunction()
