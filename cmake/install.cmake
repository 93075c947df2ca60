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

include("${CMAKE_SOURCE_DIR}/cmake/package.cmake")
