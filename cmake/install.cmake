# Install rules of the desktop program (`cmake --install`): the program, its menu entry,
# its icons at the icon theme's sizes and its AppStream metainfo; then the package.
# Nothing to install without the desktop program (the core-only and test builds).
if(NOT TARGET velkin)
  return()
endif()
include(GNUInstallDirs)

# The identity the program carries (product name, identifier); the entry and the
# metainfo are named after the identifier, as the desktop expects of a GApplication.
set(VELKIN_APP_ID "com.velkin.desktop")
set(VELKIN_PRODUCT_NAME "Velkin")
set(VELKIN_SUMMARY "Start work, resume where you left off")

install(TARGETS velkin RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The library that picks the engine's allocator, the web process's EGL vendor and the file
# that names it, side by side (the program finds the first through its run path).
install(TARGETS velkin_engine_egl velkin_early LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/velkin")
install(FILES "${VELKIN_EGL_VENDOR_FILE}" DESTINATION "${CMAKE_INSTALL_LIBDIR}/velkin")
# The web process's library for the pages' events, in a folder of its own (the engine loads
# every library there).
install(TARGETS velkin_page_events LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/velkin/page-events")
# A stripped install (the package's) also drops what dh_strip drops beside the symbols: the
# compilers' notes of themselves.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file \"${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:velkin>\"
        \"${CMAKE_INSTALL_LIBDIR}/velkin/$<TARGET_FILE_NAME:velkin_early>\"
        \"${CMAKE_INSTALL_LIBDIR}/velkin/$<TARGET_FILE_NAME:velkin_engine_egl>\"
        \"${CMAKE_INSTALL_LIBDIR}/velkin/page-events/$<TARGET_FILE_NAME:velkin_page_events>\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

set(VELKIN_SHARE_OUT "${CMAKE_BINARY_DIR}/share")
configure_file("${CMAKE_SOURCE_DIR}/assets/velkin.desktop.in"
  "${VELKIN_SHARE_OUT}/applications/${VELKIN_APP_ID}.desktop" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/assets/velkin.metainfo.xml.in"
  "${VELKIN_SHARE_OUT}/metainfo/${VELKIN_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${VELKIN_SHARE_OUT}/applications/${VELKIN_APP_ID}.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${VELKIN_SHARE_OUT}/metainfo/${VELKIN_APP_ID}.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The theme's icons, each rendered from assets/icon.svg at its size, and the drawing itself
# for any other size.
set(VELKIN_ICON_SIZES 16 22 24 32 48 64 128 256)
set(VELKIN_ICON_FILES)
foreach(size IN LISTS VELKIN_ICON_SIZES)
  set(out "${VELKIN_SHARE_OUT}/icons/hicolor/${size}x${size}/apps/${VELKIN_APP_ID}.png")
  velkin_icon_png(${size} "${out}")
  list(APPEND VELKIN_ICON_FILES "${out}")
  install(FILES "${out}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${VELKIN_ICON_SVG}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
  RENAME "${VELKIN_APP_ID}.svg")
add_custom_target(velkin_icons ALL DEPENDS ${VELKIN_ICON_FILES})

# The documents a Debian package carries: its changelog and copyright file, and the manual
# page; compressed as Debian's tools compress them (gzip -9n: no name or time, so the same
# text gives the same bytes).
set(VELKIN_MAINTAINER "Velkin developers <maintainers@users.noreply.c-seed-fd0ffad5.example>" CACHE STRING
  "Maintainer of the Debian package: name <address>")
file(STRINGS "${CMAKE_SOURCE_DIR}/assets/debian/changelog" VELKIN_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT VELKIN_CHANGELOG_TOP MATCHES "^velkin \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "assets/debian/changelog begins with \"${VELKIN_CHANGELOG_TOP}\", not version ${PROJECT_VERSION}")
endif()
set(VELKIN_VERSION "${PROJECT_VERSION}")
set(VELKIN_DOC_OUT "${CMAKE_BINARY_DIR}/doc")
configure_file("${CMAKE_SOURCE_DIR}/assets/debian/copyright.in" "${VELKIN_DOC_OUT}/copyright" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/assets/debian/changelog" "${VELKIN_DOC_OUT}/changelog" COPYONLY)
configure_file("${CMAKE_SOURCE_DIR}/assets/velkin.1" "${VELKIN_DOC_OUT}/velkin.1" @ONLY)
find_program(VELKIN_GZIP gzip REQUIRED)
set(VELKIN_DOC_FILES)
foreach(name changelog velkin.1)
  add_custom_command(OUTPUT "${VELKIN_DOC_OUT}/${name}.gz"
    COMMAND "${VELKIN_GZIP}" -9nkf "${VELKIN_DOC_OUT}/${name}"
    DEPENDS "${VELKIN_DOC_OUT}/${name}"
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND VELKIN_DOC_FILES "${VELKIN_DOC_OUT}/${name}.gz")
endforeach()
add_custom_target(velkin_docs ALL DEPENDS ${VELKIN_DOC_FILES})
install(FILES "${VELKIN_DOC_OUT}/copyright" "${VELKIN_DOC_OUT}/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/velkin")
install(FILES "${VELKIN_DOC_OUT}/velkin.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

include("${CMAKE_SOURCE_DIR}/cmake/package.cmake")
