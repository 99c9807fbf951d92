# SPDX-License-Identifier: Apache-2.0
# Hardened binaries, as Debian builds its packages: the flags dpkg-buildflags gives with every
# hardening feature on (fortify, stack protector and stack clash protection, format checks,
# control-flow protection, relro and bindnow), and position-independent programs (PIE). Only
# the hardening flags are taken: optimisation and debug information stay the build type's.
# Off for the sanitizer and fuzz builds (their instrumentation brings its own checks) and
# where dpkg-buildflags is missing; -DVER2_HARDEN=OFF turns it off.
option(VER2_HARDEN "Build with Debian's hardening flags (dpkg-buildflags)" ON)

if(WIN32)
  return()
endif()
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)

find_program(VER2_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT VER2_HARDEN OR VER2_SANITIZE OR VER2_FUZZ OR NOT VER2_DPKG_BUILDFLAGS)
  return()
endif()

function(ver2_buildflags var what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${VER2_DPKG_BUILDFLAGS} --get ${what}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${what} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g.*|-O.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
  set(${var} ${flags} PARENT_SCOPE)
endfunction()

ver2_buildflags(VER2_HARDEN_CPPFLAGS CPPFLAGS)
ver2_buildflags(VER2_HARDEN_CXXFLAGS CXXFLAGS)
ver2_buildflags(VER2_HARDEN_LDFLAGS LDFLAGS)
# _FORTIFY_SOURCE needs an optimised build; an unoptimised Debug build leaves it out.
foreach(flag IN LISTS VER2_HARDEN_CPPFLAGS)
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
  else()
    add_compile_options(${flag})
  endif()
endforeach()
add_compile_options(${VER2_HARDEN_CXXFLAGS})
add_link_options(${VER2_HARDEN_LDFLAGS})
message(STATUS "Hardening flags: ${VER2_HARDEN_CPPFLAGS} ${VER2_HARDEN_CXXFLAGS} ${VER2_HARDEN_LDFLAGS}")
