# SPDX-License-Identifier: Apache-2.0
# The Windows build: the platform interfaces, support, panel, the headless toolkit with the
# Windows services, the ver2 program (run and show) and the tests that make sense there.
# Also the monitoring service ver2-monitor.exe: the monitor's core with its Windows sources and
# service shell (monitor/windows). The Qt backend, the tools, benchmarks and fuzzers are not
# built for Windows.
#
# What Debian has only for Linux is built here from its sources for the target:
# - GoogleTest from VER2_GTEST_SOURCE_DIR (Debian's googletest package: /usr/src/googletest);
# - giflib from VER2_GIFLIB_SOURCE_DIR (Debian's source package, which
#   scripts/build-windows.sh unpacks), for the one picture decoder;
# - the header-only nlohmann-json and CLI11 from their Debian headers, through a directory of
#   links that holds only them (not /usr/include, whose C headers are Linux's).
#
# A native build on Windows finds giflib, GoogleTest, nlohmann-json and CLI11 as installed
# packages instead, and builds the Qt backend when VER2_QT is on and a Windows Qt is found.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GIF REQUIRED)
  find_package(GTest REQUIRED)
else()
set(VER2_QT OFF CACHE BOOL "" FORCE)  # no Windows Qt in the cross toolchain
set(VER2_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(VER2_GIFLIB_SOURCE_DIR "" CACHE PATH "giflib sources (from scripts/build-windows.sh)")

if(NOT EXISTS ${VER2_GIFLIB_SOURCE_DIR}/dgif_lib.c)
  message(FATAL_ERROR "VER2_GIFLIB_SOURCE_DIR must name the giflib sources: "
                      "build with scripts/build-windows.sh")
endif()
add_library(ver2_giflib STATIC
  ${VER2_GIFLIB_SOURCE_DIR}/dgif_lib.c ${VER2_GIFLIB_SOURCE_DIR}/gif_err.c
  ${VER2_GIFLIB_SOURCE_DIR}/gifalloc.c ${VER2_GIFLIB_SOURCE_DIR}/gif_hash.c
  ${VER2_GIFLIB_SOURCE_DIR}/openbsd-reallocarray.c)
target_include_directories(ver2_giflib SYSTEM PUBLIC ${VER2_GIFLIB_SOURCE_DIR})
target_compile_options(ver2_giflib PRIVATE -w)
add_library(GIF::GIF ALIAS ver2_giflib)

set(hdr ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${hdr})
foreach(dir nlohmann CLI)
  if(NOT EXISTS ${hdr}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${hdr}/${dir} SYMBOLIC)
  endif()
endforeach()
add_library(ver2_header_only INTERFACE)
target_include_directories(ver2_header_only SYSTEM INTERFACE ${hdr})
add_library(nlohmann_json::nlohmann_json ALIAS ver2_header_only)
add_library(CLI11::CLI11 ALIAS ver2_header_only)
# find_package() of the programs' CMake files finds these targets through empty packages.
foreach(pkg nlohmann_json CLI11)
  file(WRITE ${hdr}/cmake/${pkg}Config.cmake "# targets made by WindowsBuild.cmake\n")
  set(${pkg}_DIR ${hdr}/cmake CACHE PATH "" FORCE)
endforeach()

if(BUILD_TESTING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VER2_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

endif()

add_subdirectory(platform)
add_subdirectory(support)
add_subdirectory(panel)
add_subdirectory(composition)
add_subdirectory(app)
add_subdirectory(monitor/windows)
if(BUILD_TESTING)
  add_subdirectory(tests/windows)
  add_subdirectory(tests/windows/monitor)
endif()
