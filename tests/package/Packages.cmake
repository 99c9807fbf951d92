# Builds the Debian packages with CPack from this build and checks them: the split, the files
# each one holds (and what none may hold), the computed dependencies, the conffile, and no
# lintian error. With -DAPT_INSTALL=ON (see tests/package/CMakeLists.txt) it then installs them
# with apt on this machine, tries the installation and removes it again.
#
# -DBUILD_DIR -DWORK -DHOST_SOURCE -DGENERATOR -DAPT_INSTALL
cmake_minimum_required(VERSION 3.25)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

function(run)
  cmake_parse_arguments(R "" "OUTPUT" "COMMAND" ${ARGN})
  execute_process(COMMAND ${R_COMMAND} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 300)
  if(NOT rc EQUAL 0)
    list(JOIN R_COMMAND " " shown)
    fail("`${shown}` failed (${rc}):\n${out}")
  endif()
  if(R_OUTPUT)
    set(${R_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
run(COMMAND cpack -G DEB -B ${WORK} --config ${BUILD_DIR}/CPackConfig.cmake)
file(GLOB debs RELATIVE ${WORK} ${WORK}/*.deb)
list(SORT debs)
set(names)
foreach(deb ${debs})
  string(REGEX REPLACE "_.*" "" name ${deb})
  list(APPEND names ${name})
endforeach()
list(SORT names)
if(NOT names STREQUAL "libver2-widget-dev;libver2-widget2;qml6-module-ver2;ver2;ver2-designer-plugin")
  fail("cpack wrote '${debs}'")
endif()

# name -> required paths (regular expressions over `dpkg-deb -c`), forbidden paths
set(want_ver2 "./usr/bin/ver2\n" "./usr/bin/ver2-monitor\n" "./etc/ver2/ver2-monitor.ini\n"
    "./lib/systemd/system/ver2-monitor.service\n" "./usr/share/ver2/Kastrel/KastrelVer2_1280.bmp\n"
    "./usr/share/ver2/examples/install/Kastrel -> ../../Kastrel"
    "./usr/share/doc/ver2/copyright\n" "./usr/share/doc/ver2/changelog.Debian.gz\n")
set(want_libver2-widget2 "./usr/lib/[^/]+/libver2-widget.so.2.0.0\n"
    "./usr/lib/[^/]+/libver2-widget.so.2 -> libver2-widget.so.2.0.0\n"
    "./usr/share/doc/libver2-widget2/copyright\n")
set(want_libver2-widget-dev "./usr/include/ver2/Ver2Widget.h\n"
    "./usr/include/ver2/ver2_widget_export.h\n"
    "./usr/lib/[^/]+/libver2-widget.so -> libver2-widget.so.2\n"
    "./usr/lib/[^/]+/cmake/Ver2/Ver2Config.cmake\n" "./usr/lib/[^/]+/pkgconfig/ver2-widget.pc\n"
    "./usr/share/doc/libver2-widget-dev/copyright\n")
set(want_ver2-designer-plugin "./usr/lib/[^/]+/qt6/plugins/designer/libver2designer.so\n"
    "./usr/share/doc/ver2-designer-plugin/copyright\n")
set(want_qml6-module-ver2 "./usr/lib/[^/]+/qt6/qml/Ver2/libver2quick.so\n"
    "./usr/lib/[^/]+/qt6/qml/Ver2/qmldir\n" "./usr/lib/[^/]+/qt6/qml/Ver2/ver2quick.qmltypes\n"
    "./usr/share/doc/qml6-module-ver2/copyright\n")
foreach(deb ${debs})
  string(REGEX REPLACE "_.*" "" name ${deb})
  run(COMMAND dpkg-deb -c ${deb} OUTPUT listing)
  file(WRITE ${WORK}/${name}.contents "${listing}")
  foreach(path ${want_${name}})
    if(NOT listing MATCHES "${path}")
      fail("${deb} lacks ${path}:\n${listing}")
    endif()
  endforeach()
  if(listing MATCHES "(_tests|bench|fuzz_|picgen|/usr/local/|\\.a\n)")
    fail("${deb} holds ${CMAKE_MATCH_1}:\n${listing}")
  endif()
  run(COMMAND dpkg-deb -f ${deb} Depends OUTPUT depends)
  if(NOT name STREQUAL "libver2-widget-dev" AND NOT depends MATCHES "libqt6core6 \\(>=")
    fail("${deb}: dependencies not computed from the binaries: ${depends}")
  endif()
  if(name MATCHES "^(ver2|libver2-widget2)$" AND NOT depends MATCHES "libqt6widgets6 \\(>=")
    fail("${deb} does not depend on Qt Widgets: ${depends}")
  endif()
  # The QML module needs Qt Quick and no widgets.
  if(name STREQUAL "qml6-module-ver2" AND (NOT depends MATCHES "libqt6quick6 \\(>="
     OR NOT depends MATCHES "qml6-module-qtquick-window" OR depends MATCHES "libqt6widgets6"))
    fail("${deb} depends on '${depends}'")
  endif()
  if(name STREQUAL "ver2-designer-plugin" AND NOT depends MATCHES "libver2-widget2 \\(= ")
    fail("${deb} does not depend on the widget library: ${depends}")
  endif()
endforeach()
file(GLOB dev ${WORK}/libver2-widget-dev_*.deb)
run(COMMAND dpkg-deb -f ${dev} Depends OUTPUT depends)
if(NOT depends MATCHES "libver2-widget2 \\(= " OR NOT depends MATCHES "qt6-base-dev")
  fail("libver2-widget-dev depends on '${depends}'")
endif()
file(GLOB programs ${WORK}/ver2_*.deb)
run(COMMAND dpkg-deb --info ${programs} conffiles OUTPUT conffiles)
if(NOT conffiles STREQUAL "/etc/ver2/ver2-monitor.ini\n")
  fail("ver2's conffiles: '${conffiles}'")
endif()

find_program(LINTIAN lintian)
if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --no-tag-display-limit ${debs} WORKING_DIRECTORY ${WORK}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(out MATCHES "(^|\n)E: ")
    fail("lintian reports errors:\n${out}")
  endif()
  message(STATUS "lintian:\n${out}")
endif()

if(NOT APT_INSTALL)
  file(REMOVE_RECURSE ${WORK})
  return()
endif()

# --- On this machine: install, use, remove.
set(ENV{DEBIAN_FRONTEND} noninteractive)
set(local)
foreach(deb ${debs})
  list(APPEND local ./${deb})
endforeach()
run(COMMAND apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends ${local})
run(COMMAND dpkg-query -W ${names})
file(MAKE_DIRECTORY ${WORK}/values ${WORK}/shots)
set(ENV{Temp} ${WORK}/values)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})
run(COMMAND /usr/bin/ver2 demo --simulate --shots ${WORK}/shots OUTPUT said)
if(said MATCHES "BildInit|BildShow|report:" OR NOT EXISTS ${WORK}/shots/ver2-healthy.png)
  fail("the installed `ver2 demo`:\n${said}")
endif()
find_program(SYSTEMD_ANALYZE systemd-analyze)
if(SYSTEMD_ANALYZE)
  run(COMMAND ${SYSTEMD_ANALYZE} verify /lib/systemd/system/ver2-monitor.service)
endif()
run(COMMAND ${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK}/host -G ${GENERATOR})
run(COMMAND ${CMAKE_COMMAND} --build ${WORK}/host)
run(COMMAND apt-get -o DPkg::Lock::Timeout=600 purge -y ${names})
foreach(gone /usr/bin/ver2 /etc/ver2/ver2-monitor.ini /usr/share/ver2
        /lib/systemd/system/ver2-monitor.service /usr/include/ver2)
  if(EXISTS ${gone})
    fail("${gone} is left after the purge")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
