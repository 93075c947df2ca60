# Compresses every file of the page's build output (ui/dist) with Brotli into OUTPUT
# as the embedded asset table. Runs on every build; rewrites OUTPUT only when a file
# of dist changed, so an unchanged page costs nothing.
#   cmake -DDIST=... -DOUTPUT=... -DBROTLI=... -P embed_page.cmake
if(NOT EXISTS "${DIST}/index.html")
  message(FATAL_ERROR
    "The page is not built: ${DIST}/index.html is missing.\n"
    "Build it first: (cd ui && npm ci && npm run build), or run script/build.")
endif()
if(NOT BROTLI)
  message(FATAL_ERROR "The brotli program is needed to embed the page (apt-get install brotli).")
endif()

file(GLOB_RECURSE files RELATIVE "${DIST}" "${DIST}/*")
list(SORT files)

set(manifest "")
foreach(rel IN LISTS files)
  file(SHA256 "${DIST}/${rel}" sum)
  string(APPEND manifest "${rel} ${sum}\n")
endforeach()
if(EXISTS "${OUTPUT}" AND EXISTS "${OUTPUT}.manifest")
  file(READ "${OUTPUT}.manifest" old)
  if(old STREQUAL manifest)
    return()
  endif()
endif()

set(arrays "")
set(entries "")
set(index 0)
foreach(rel IN LISTS files)
  set(src "${DIST}/${rel}")
  set(tmp "${OUTPUT}.br")
  execute_process(COMMAND "${BROTLI}" --quality=11 --force --output=${tmp} "${src}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brotli failed on ${src}")
  endif()
  file(SIZE "${src}" decoded)
  file(SIZE "${tmp}" compressed)
  file(READ "${tmp}" hex HEX)
  file(REMOVE "${tmp}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Wrap the array every 32 bytes to keep the generated file readable by tools.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const uint8_t kAsset${index}[] = {\n${bytes}\n};\n")
  string(APPEND entries "    {\"/${rel}\", kAsset${index}, ${compressed}, ${decoded}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.tmp"
  "// Generated from ui/dist by cmake/embed_page.cmake; do not edit.\n"
  "#include \"host/gtk/embedded_page.h\"\n\n"
  "namespace velkin::gtk {\n\nnamespace {\n${arrays}\n"
  "const EmbeddedAsset kAssets[] = {\n${entries}};\n}  // namespace\n\n"
  "std::span<const EmbeddedAsset> embedded_assets() { return kAssets; }\n\n"
  "}  // namespace velkin::gtk\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
file(WRITE "${OUTPUT}.manifest" "${manifest}")
