# The Debian package of what cmake/install.cmake installs (`cpack` in the build folder;
# script/package makes it from a release build).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkin)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VELKIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VELKIN_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "A single-user planner and focus tool: tasks in projects, a week board and
time blocks, workspaces of applications, folders, files and web addresses, and
focus sessions that open them and record where you left off.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# velkin_<version>_<arch>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries come from what the program links, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# No maintainer scripts. cpack would write a postinst and a postrm that run ldconfig for any
# library under /usr/lib, though the program's are private and found through its run path;
# and a postrm would keep a removed package in state "rc". Naming the two scripts here as
# files of our own, which do not exist, stops cpack writing them, and adds nothing.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_BINARY_DIR}/no-scripts/postinst" "${CMAKE_BINARY_DIR}/no-scripts/postrm")
include(CPack)
