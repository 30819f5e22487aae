# The Windows x86-64 cross build (the windows preset, cmake/mingw-w64.cmake):
# the libraries come from scripts/windows-deps.sh. It builds every module,
# korvel-companion.exe, and the tests of the Windows layer, run under Wine.
set(kv_deps ${KV_WINDOWS_DEPS}/prefix)
if(NOT EXISTS ${kv_deps}/lib/libsodium.a)
  message(FATAL_ERROR "No Windows libraries in ${kv_deps}: run bash scripts/windows-deps.sh first")
endif()

# Windows 10 and later; UTF-16 ("W") system calls throughout.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
# mingw's g++ 12 at -O3 reports a std::optional<bool> read after it was
# checked as uninitialized (GCC bug 80635).
add_compile_options(-Wno-maybe-uninitialized)

find_package(Threads REQUIRED)
set(ZLIB_LIBRARY /usr/${KV_MINGW}/lib/libz.a CACHE FILEPATH "Debian's static mingw zlib")
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED CONFIG)
find_package(re2 REQUIRED CONFIG)

# Header-only: fmt, nlohmann-json and Boost from the Linux development packages.
add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${kv_deps}/include
  INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${kv_deps}/include)
add_library(Boost::headers INTERFACE IMPORTED)
set_target_properties(Boost::headers PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${kv_deps}/include
  INTERFACE_LINK_LIBRARIES "ws2_32;mswsock")
add_library(PkgConfig::SODIUM STATIC IMPORTED)
set_target_properties(PkgConfig::SODIUM PROPERTIES
  IMPORTED_LOCATION ${kv_deps}/lib/libsodium.a
  INTERFACE_INCLUDE_DIRECTORIES ${kv_deps}/include
  INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)
add_library(PkgConfig::RE2 ALIAS re2::re2)
add_library(PNG::PNG STATIC IMPORTED)
set_target_properties(PNG::PNG PROPERTIES
  IMPORTED_LOCATION ${kv_deps}/lib/libpng16.a
  INTERFACE_INCLUDE_DIRECTORIES ${kv_deps}/include
  INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
add_library(PkgConfig::QRENCODE STATIC IMPORTED)
set_target_properties(PkgConfig::QRENCODE PROPERTIES
  IMPORTED_LOCATION ${kv_deps}/lib/libqrencode.a
  INTERFACE_INCLUDE_DIRECTORIES ${kv_deps}/include)

# The program file's icon is a resource, compiled by windres.
enable_language(RC)

include(cmake/kv.cmake)

if(KV_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED CONFIG)
  # Wine keeps its prefix (the C: drive the tests see) in the build folder;
  # the first test makes it.
  set(KV_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
  # Without Wine's .NET and HTML engines, which would ask to be downloaded;
  # KV_LOOPBACK_ONLY: no test may reach a host off this machine.
  set(kv_wine_env "WINEPREFIX=${KV_WINE_PREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;KV_LOOPBACK_ONLY=1")
  add_test(NAME wine_prefix COMMAND ${KV_WINE} wineboot --init)
  set_tests_properties(wine_prefix PROPERTIES
    ENVIRONMENT "${kv_wine_env}" FIXTURES_SETUP wine LABELS unit TIMEOUT 300)
endif()

# The Linux test programs are not built here: the Windows tests prove the
# Windows layer, and the portable code is the same the Linux tests cover.
function(kv_test)
endfunction()
function(kv_program_test)
endfunction()

# kv_windows_test(NAME [DISPLAY] SOURCES... LIBS...): one GoogleTest program
# run whole under Wine (a Wine start per test case would cost more than the
# tests). With DISPLAY it runs on a display of its own (Xvfb), which Wine
# needs for windows: alone, once the prefix's Wine processes have ended
# (wineserver -w), so that the prefix's desktop process comes up anew with
# that display rather than staying the one a test without windows started.
find_program(KV_XVFB_RUN xvfb-run)
find_program(KV_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
function(kv_windows_test name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(T_DISPLAY)
    if(NOT KV_XVFB_RUN OR NOT KV_WINESERVER)
      message(FATAL_ERROR "${name} needs xvfb-run and wineserver (Debian packages xvfb, which "
                          "scripts/deps.sh installs, and wine64, which scripts/windows-deps.sh installs)")
    endif()
    add_test(NAME ${name} COMMAND sh -c "\"$1\" -w && exec \"$2\" -a \"$3\" \"$4\""
             sh ${KV_WINESERVER} ${KV_XVFB_RUN} ${KV_WINE} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL ON)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "unit;windows" FIXTURES_REQUIRED wine TIMEOUT 300
    ENVIRONMENT "${kv_wine_env}")
endfunction()

add_subdirectory(src/base)
add_subdirectory(src/platform)
add_subdirectory(src/web)
if(KV_BUILD_TESTS)
  # Temporary folders and the fakes of outside services the Windows tests use.
  add_library(kv_windows_test_support
    tests/support/fake_release_host.cc tests/support/local_server.cc tests/support/temp_dir.cc)
  target_include_directories(kv_windows_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(kv_windows_test_support PUBLIC kv_base kv_web GTest::gtest PRIVATE kv_platform fmt::fmt)
endif()
add_subdirectory(src/secret)
add_subdirectory(src/config)
add_subdirectory(src/luav)
add_subdirectory(src/contract)
add_subdirectory(src/chatlog)
add_subdirectory(src/session)
add_subdirectory(src/report)
add_subdirectory(src/advisor)
add_subdirectory(src/wow)
add_subdirectory(src/endgame)
add_subdirectory(src/bnet)
add_subdirectory(src/engine)
add_subdirectory(src/contribute)
add_subdirectory(src/update)
add_subdirectory(src/app)
add_subdirectory(src/desktop)
add_subdirectory(src/main)
include(cmake/windows_package.cmake)
