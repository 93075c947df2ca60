# The core in layers, one static library each, the same for the Linux and the Windows build:
#
#   velkin_lib       src/lib         errors, Result, clock, JSON, UTF-8, ULIDs, threads
#   velkin_db        src/db          connection, migrations, statements
#   velkin_domain    the areas       settings tasks projects board recurrence session tracker stats
#                                    items launcher window_detect shell data, and the two interfaces the
#                                    areas see the outside through: src/platform/*.h, src/host/*.h
#   velkin_commands  src/commands    the command table: argument decoding, locks, replies
#   velkin_app       src/app         start-up and exit, the configuration built into the program
#
# Each layer links only the layers above it in this list, and its sources and headers see only
# the headers of those layers: every layer reaches headers through a folder of links of its own
# (build/layers/<layer>), never through src/, so an include of a higher layer does not build.
# Each layer also compiles all of its headers in one file, so a header that no source of its own
# layer includes is held to the same rule. velkin_core is the five together.
#
# A platform implementation (src/platform/linux, win32, fake) is a layer beside the domain that
# links velkin_domain; a host (src/host/gtk, headless) links velkin_core. Both are made with
# velkin_layer too, so they are held to the same rule.
#
# Before including this file, the caller defines velkin_options (an INTERFACE library with the
# compile settings every layer shares) and sets VELKIN_LIB_DEPS, VELKIN_DB_DEPS and
# VELKIN_DOMAIN_DEPS to the outside libraries of those layers.

set(VELKIN_LAYERS_DIR "${CMAKE_BINARY_DIR}/layers")

# velkin_layer(TARGET LAYER FOLDER...) adds the static library TARGET from the sources of the
# given folders of src/. A folder written "name/*" brings only its own files, not its subfolders.
# A source named *_win32.cpp is built only for Windows, one named *_posix.cpp only elsewhere.
function(velkin_layer target layer)
  set(root "${VELKIN_LAYERS_DIR}/${layer}")
  file(MAKE_DIRECTORY "${root}")
  set(sources)
  set(headers)
  foreach(entry ${ARGN})
    string(REGEX REPLACE "/\\*$" "" dir "${entry}")
    file(GLOB own_sources CONFIGURE_DEPENDS LIST_DIRECTORIES false "${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp")
    file(GLOB own_headers CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE "${CMAKE_SOURCE_DIR}/src"
      "${CMAKE_SOURCE_DIR}/src/${dir}/*.h")
    list(APPEND sources ${own_sources})
    list(APPEND headers ${own_headers})
    if(entry STREQUAL dir)
      _velkin_link("${CMAKE_SOURCE_DIR}/src/${dir}" "${root}/${dir}")
    else()
      file(MAKE_DIRECTORY "${root}/${dir}")
      foreach(h ${own_headers})
        _velkin_link("${CMAKE_SOURCE_DIR}/src/${h}" "${root}/${h}")
      endforeach()
    endif()
  endforeach()
  # What differs per system is in files of their own: name_win32.cpp for Windows,
  # name_posix.cpp for the others, each built only for its system.
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${root}")
  target_link_libraries(${target} PUBLIC velkin_options)
  target_compile_options(${target} PRIVATE ${VELKIN_WARNINGS})
  if(VELKIN_CHECK_LAYER_HEADERS AND headers)
    set(check "${root}.headers.cpp")
    set(text "// Generated: every header of the layer, so each is built with this layer's includes only.\n")
    foreach(h ${headers})
      string(APPEND text "#include \"${h}\"\n")
    endforeach()
    file(CONFIGURE OUTPUT "${check}" CONTENT "${text}")
    target_sources(${target} PRIVATE "${check}")
  endif()
endfunction()

function(_velkin_link from to)
  if(NOT IS_SYMLINK "${to}")
    get_filename_component(parent "${to}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${from}" "${to}" SYMBOLIC)
  endif()
endfunction()

# The embedded program icon, for the configuration built into the program: 64 x 64.
include("${CMAKE_CURRENT_LIST_DIR}/icons.cmake")
set(VELKIN_ICON_CPP "${CMAKE_BINARY_DIR}/generated/embedded_icon.cpp")
set(VELKIN_EMBEDDED_ICON_PNG "${CMAKE_BINARY_DIR}/generated/icon-64.png")
velkin_icon_png(64 "${VELKIN_EMBEDDED_ICON_PNG}")
add_custom_command(
  OUTPUT "${VELKIN_ICON_CPP}"
  COMMAND ${CMAKE_COMMAND} -DINPUT=${VELKIN_EMBEDDED_ICON_PNG} -DOUTPUT=${VELKIN_ICON_CPP}
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_icon.cmake
  DEPENDS "${VELKIN_EMBEDDED_ICON_PNG}" "${CMAKE_SOURCE_DIR}/cmake/embed_icon.cmake"
  COMMENT "Embedding the program icon")

velkin_layer(velkin_lib lib lib)
target_link_libraries(velkin_lib PUBLIC ${VELKIN_LIB_DEPS})

velkin_layer(velkin_db db db)
target_link_libraries(velkin_db PUBLIC velkin_lib ${VELKIN_DB_DEPS})

velkin_layer(velkin_domain domain settings tasks projects board recurrence session tracker stats items launcher
  window_detect shell data platform/* host/*)
target_link_libraries(velkin_domain PUBLIC velkin_db ${VELKIN_DOMAIN_DEPS})

velkin_layer(velkin_commands commands commands)
target_link_libraries(velkin_commands PUBLIC velkin_domain)

velkin_layer(velkin_app app app)
target_sources(velkin_app PRIVATE "${VELKIN_ICON_CPP}")
target_link_libraries(velkin_app PUBLIC velkin_commands)
target_compile_definitions(velkin_app PRIVATE
  VELKIN_UPDATE_ENDPOINT="${VELKIN_UPDATE_ENDPOINT}" VELKIN_UPDATE_PUBKEY="${VELKIN_UPDATE_PUBKEY}")

add_library(velkin_core INTERFACE)
target_link_libraries(velkin_core INTERFACE velkin_app)
