# SPDX-License-Identifier: Apache-2.0
# `cmake --install BUILD --prefix DIR` by a user who is not root: every file lands inside DIR
# (the configuration and the units included, whatever prefix the build was configured with),
# nothing fails for want of permission, and the units name the programs inside DIR. Run by
# root (as in CI), the installation itself runs as the user nobody (through AS_NOBODY, which
# lets nobody reach the trees also where the clone lies below a directory closed to it).
#
# -DBUILD_DIR -DSOURCE_DIR -DWORK -DAS_NOBODY
cmake_minimum_required(VERSION 3.25)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home)
set(PREFIX ${WORK}/prefix)
set(drop)
set(who "this user")
set(manifest ${BUILD_DIR}/install_manifest.txt)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  # cmake --install writes its manifest into the build tree, which nobody cannot write: that
  # one file is handed over for the run and back afterwards.
  set(drop ${AS_NOBODY} --reach ${SOURCE_DIR} --reach ${BUILD_DIR} --reach ${WORK})
  set(who nobody)
  file(TOUCH ${manifest})
  execute_process(COMMAND chown -R nobody:nogroup ${WORK} ${manifest})
endif()
execute_process(COMMAND ${drop} env HOME=${WORK}/home DESTDIR= ${CMAKE_COMMAND} --install ${BUILD_DIR}
                        --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(uid STREQUAL "0")
  execute_process(COMMAND chown root:root ${manifest})
endif()
if(NOT rc EQUAL 0)
  fail("`cmake --install --prefix ${PREFIX}` as ${who} failed (${rc}):\n${out}")
endif()

# Every installed file, from the manifest and from cmake's own lines, lies inside the prefix.
file(STRINGS ${manifest} installed)
string(REGEX MATCHALL "-- (Installing|Up-to-date): [^\n]*" lines "${out}")
foreach(line ${lines})
  string(REGEX REPLACE "^-- [A-Za-z-]+: " "" path "${line}")
  list(APPEND installed ${path})
endforeach()
list(LENGTH installed count)
if(count LESS 20)
  fail("the installation names only ${count} files:\n${out}")
endif()
foreach(path ${installed})
  if(NOT path MATCHES "^${PREFIX}/")
    fail("installed outside the prefix ${PREFIX}: ${path}")
  endif()
endforeach()

foreach(f etc/ver2/ver2-monitor.ini lib/systemd/system/ver2-monitor.service
          lib/systemd/system/ver2-smart.service lib/systemd/system/ver2-smart.timer bin/ver2
          bin/ver2-monitor share/man/man1/ver2.1.gz share/man/man8/ver2-monitor.8.gz)
  if(NOT EXISTS ${PREFIX}/${f})
    fail("the installation under --prefix lacks ${f}:\n${out}")
  endif()
endforeach()
file(STRINGS ${PREFIX}/lib/systemd/system/ver2-monitor.service exec REGEX "^ExecStart=")
if(NOT exec MATCHES "^ExecStart=${PREFIX}/bin/ver2-monitor ")
  fail("the unit under --prefix runs '${exec}', not ${PREFIX}/bin/ver2-monitor")
endif()
file(STRINGS ${PREFIX}/lib/systemd/system/ver2-smart.service exec REGEX "^ExecStart=")
if(NOT exec MATCHES "^ExecStart=${PREFIX}/[^ ]+/ver2/ver2-smart ")
  fail("the SMART unit under --prefix runs '${exec}'")
endif()
file(REMOVE_RECURSE ${WORK})
