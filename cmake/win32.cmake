# The Windows build (mingw-w64, cmake/mingw-w64.cmake): velkin_core, the Win32
# platform layer and the Win32 test binary, run under Wine. There is no Windows host
# here; Debian has no mingw builds of SQLite, ICU, libpng, libcurl or libsodium, so the
# core reaches the Windows API for case mapping, PNG (over zlib), HTTPS and time zones,
# and takes SQLite's header only (see below).

find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

# Header-only or header-for-now dependencies, staged from the build machine's packages
# into a folder of their own so no Linux system header comes along.
set(VELKIN_WIN32_STAGE "${CMAKE_BINARY_DIR}/win32-include")
file(MAKE_DIRECTORY "${VELKIN_WIN32_STAGE}")
foreach(h sqlite3.h sqlite3ext.h)
  if(NOT EXISTS "/usr/include/${h}")
    message(FATAL_ERROR "/usr/include/${h} is missing (libsqlite3-dev)")
  endif()
  configure_file("/usr/include/${h}" "${VELKIN_WIN32_STAGE}/${h}" COPYONLY)
endforeach()
if(NOT EXISTS "/usr/include/nlohmann/json.hpp")
  message(FATAL_ERROR "/usr/include/nlohmann/json.hpp is missing (nlohmann-json3-dev)")
endif()
if(NOT EXISTS "${VELKIN_WIN32_STAGE}/nlohmann")
  file(CREATE_LINK "/usr/include/nlohmann" "${VELKIN_WIN32_STAGE}/nlohmann" SYMBOLIC)
endif()

set(VELKIN_WIN32_SYSTEM_LIBS ole32 oleaut32 uuid shell32 shlwapi propsys version dwmapi winhttp bcrypt advapi32 user32
  gdi32 kernel32)

# ---- velkin_core: the layers of cmake/layers.cmake ----
add_library(velkin_options INTERFACE)
target_include_directories(velkin_options INTERFACE "${VELKIN_WIN32_STAGE}")
# Windows 10 and later; the wide-character API throughout.
target_compile_definitions(velkin_options INTERFACE _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX
  $<$<NOT:$<CONFIG:Release>>:VELKIN_LOCK_ORDER_CHECKS>)
# The Linux build checks the layers' headers; once is enough.
set(VELKIN_CHECK_LAYER_HEADERS OFF)
set(VELKIN_LIB_DEPS Threads::Threads ${VELKIN_WIN32_SYSTEM_LIBS})
set(VELKIN_DB_DEPS)
set(VELKIN_DOMAIN_DEPS ZLIB::ZLIB ${VELKIN_WIN32_SYSTEM_LIBS})
include("${CMAKE_SOURCE_DIR}/cmake/layers.cmake")

# ---- the Win32 platform layer ----
velkin_layer(velkin_win32_platform platform_win32 platform/win32)
target_link_libraries(velkin_win32_platform PUBLIC velkin_domain)

# ---- the scripted fakes and the headless host ----
velkin_layer(velkin_fake_platform platform_fake platform/fake)
target_link_libraries(velkin_fake_platform PUBLIC velkin_domain)
velkin_layer(velkin_headless host_headless host/headless)
target_link_libraries(velkin_headless PUBLIC velkin_core velkin_fake_platform)

# ---- the Win32 test binary ----
if(VELKIN_BUILD_TESTS)
  # GoogleTest from Debian's source package, built with the cross compiler.
  set(VELKIN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
  if(NOT EXISTS "${VELKIN_GTEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "${VELKIN_GTEST_SOURCE} is missing (Debian package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory("${VELKIN_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

  # Programs with a version resource (one whose description is blank), for the
  # process-image, display-name, launcher and installer tests.
  enable_language(RC)
  foreach(probe app blank)
    add_executable(velkin_probe_${probe} tests/win32/probe/probe_app.cpp tests/win32/probe/probe_${probe}.rc)
    target_link_options(velkin_probe_${probe} PRIVATE -static -municode)
    set_target_properties(velkin_probe_${probe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
    target_link_libraries(velkin_probe_${probe} PRIVATE user32)
  endforeach()

  # The portable suites that need no database, and the Win32 layer's own.
  set(VELKIN_WIN32_TEST_SOURCES
    tests/support/temp_dir.cpp
    tests/support/png_read.cpp
    tests/commands/args_test.cpp
    tests/items/open_state_test.cpp
    tests/lib/clock_test.cpp
    tests/lib/json_test.cpp
    tests/lib/time_zone_test.cpp
    tests/lib/utf8_test.cpp
    tests/lib/error_test.cpp
    tests/lib/foreign_file_test.cpp
    tests/lib/ulid_test.cpp
    tests/window_detect/file_uri_test.cpp
    tests/window_detect/path_rules_test.cpp
    tests/window_detect/url_test.cpp
    tests/window_detect/window_resolve_test.cpp
    tests/platform/app_icons_test.cpp
    tests/platform/item_launcher_test.cpp
    tests/platform/installed_apps_test.cpp
    tests/shell/ed25519_test.cpp
    tests/shell/minisign_test.cpp)
  file(GLOB VELKIN_WIN32_OWN_TESTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/win32/*.cpp")
  add_executable(velkin_win32_tests ${VELKIN_WIN32_TEST_SOURCES} ${VELKIN_WIN32_OWN_TESTS}
    tests/win32/sqlite_absent.c)
  target_include_directories(velkin_win32_tests PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(velkin_win32_tests PRIVATE velkin_win32_platform velkin_headless gtest gmock gtest_main)
  target_compile_options(velkin_win32_tests PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VELKIN_WARNINGS}>)
  target_compile_definitions(velkin_win32_tests PRIVATE VELKIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELKIN_WIN32_TESTS=1)
  # One file that runs on a bare Wine prefix: no MinGW runtime DLLs to find.
  target_link_options(velkin_win32_tests PRIVATE -static)
  set_target_properties(velkin_win32_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
  add_dependencies(velkin_win32_tests velkin_probe_app velkin_probe_blank)
endif()
