# SPDX-License-Identifier: Apache-2.0
# CPack pre-build script (CPACK_PRE_BUILD_SCRIPTS), what dh_fixperms and dh_strip do for a
# Debian package: the staged files get the modes Debian wants whatever the umask of the build
# (directories and programs 0755, other files 0644), and every ELF file is stripped: shared
# objects with --strip-unneeded, programs fully, both without the .comment and .note sections
# (the compiler's version strings).
execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "chmod of the staged packages failed: ${err}")
endif()
file(GLOB_RECURSE ver2_staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(f IN LISTS ver2_staged)
  if(IS_SYMLINK "${f}")
    continue()
  endif()
  file(READ "${f}" ver2_magic LIMIT 4 HEX)
  if(NOT ver2_magic STREQUAL "7f454c46")
    continue()
  endif()
  if(f MATCHES "\\.so(\\.[0-9]+)*$")
    set(ver2_how --strip-unneeded)
  else()
    set(ver2_how --strip-all)
  endif()
  execute_process(COMMAND strip ${ver2_how} --remove-section=.comment --remove-section=.note "${f}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip ${f} failed: ${err}")
  endif()
endforeach()
