# The embedded program icon and the sources of velkin_core, the same for the Linux and
# the Windows build: everything but the desktop host and the platform implementations.
set(VELKIN_ICON_CPP "${CMAKE_BINARY_DIR}/generated/embedded_icon.cpp")
add_custom_command(
  OUTPUT "${VELKIN_ICON_CPP}"
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/assets/icon.png -DOUTPUT=${VELKIN_ICON_CPP}
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_icon.cmake
  DEPENDS "${CMAKE_SOURCE_DIR}/assets/icon.png" "${CMAKE_SOURCE_DIR}/cmake/embed_icon.cmake"
  COMMENT "Embedding the program icon")

file(GLOB_RECURSE VELKIN_CORE_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*.cpp")
list(FILTER VELKIN_CORE_SOURCES EXCLUDE REGEX "/src/(host/gtk|host/headless|platform/linux|platform/win32|platform/fake)/")
list(FILTER VELKIN_CORE_SOURCES EXCLUDE REGEX "/src/main\\.cpp$")
