# Stages `cmake --install` of the build into a temporary DESTDIR and checks the installation as
# an integrator meets it: the layout, the unit, the installed programs finding their pictures,
# the public header on its own, and a host outside the tree built against it through CMake and
# through pkg-config.
#
# -DBUILD_DIR -DWORK -DHOST_SOURCE -DEXAMPLE_HOST -DPREFIX -DBINDIR -DDATADIR -DLIBDIR -DINCLUDEDIR -DDOCDIR
# -DCONFIGDIR -DUNITDIR (the configured install paths, absolute or relative to PREFIX)
# -DCXX -DGENERATOR
# -DQUICK_EXAMPLE (empty without the QML module): the QML operator screen, built out of tree
cmake_minimum_required(VERSION 3.25)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

function(run)
  cmake_parse_arguments(R "" "OUTPUT;DIR" "COMMAND" ${ARGN})
  if(NOT R_DIR)
    set(R_DIR ${WORK})
  endif()
  execute_process(COMMAND ${R_COMMAND} WORKING_DIRECTORY ${R_DIR} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 120)
  if(NOT rc EQUAL 0)
    list(JOIN R_COMMAND " " shown)
    fail("`${shown}` failed (${rc}):\n${out}")
  endif()
  if(R_OUTPUT)
    set(${R_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

function(full var path)
  if(IS_ABSOLUTE "${path}")
    set(${var} ${STAGE}${path} PARENT_SCOPE)
  else()
    set(${var} ${STAGE}${PREFIX}/${path} PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/values)
set(STAGE ${WORK}/stage)
run(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR})
set(ROOT ${STAGE}${PREFIX})
foreach(d BINDIR DATADIR LIBDIR INCLUDEDIR DOCDIR CONFIGDIR UNITDIR)
  full(${d} ${${d}})
endforeach()

# --- The layout: the two programs and nothing of the tests, benchmarks or tools.
file(GLOB programs RELATIVE ${BINDIR} ${BINDIR}/*)
list(SORT programs)
if(NOT programs STREQUAL "ver2;ver2-monitor")
  fail("bin/ holds '${programs}', expected only ver2 and ver2-monitor")
endif()
file(GLOB_RECURSE everything LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
foreach(f ${everything})
  if(f MATCHES "(_tests|bench|fuzz_|picgen|gtest|gmock)")
    fail("the installation holds ${f}")
  endif()
endforeach()
foreach(f ${DATADIR}/ver2/Kastrel/KastrelVer2_1280.bmp ${DATADIR}/ver2/Kastrel/KastrelVer2_Fan_800.gif
          ${DATADIR}/ver2/examples/install/Parameter/Program.ini
          ${DATADIR}/ver2/examples/install/Kastrel/KastrelVer2_800.bmp
          ${DOCDIR}/README.md ${CONFIGDIR}/ver2-monitor.ini ${UNITDIR}/ver2-monitor.service
          ${INCLUDEDIR}/ver2/Ver2Widget.h ${INCLUDEDIR}/ver2/ver2_widget_export.h
          ${LIBDIR}/libver2-widget.so ${LIBDIR}/libver2-widget.so.2
          ${LIBDIR}/cmake/Ver2/Ver2Config.cmake ${LIBDIR}/cmake/Ver2/Ver2ConfigVersion.cmake
          ${LIBDIR}/pkgconfig/ver2-widget.pc ${LIBDIR}/qt6/plugins/designer/libver2designer.so)
  if(NOT EXISTS ${f})
    fail("the installation lacks ${f}")
  endif()
endforeach()
run(COMMAND readelf -d ${LIBDIR}/libver2-widget.so OUTPUT dynamic)
if(NOT dynamic MATCHES "Library soname: \\[libver2-widget\\.so\\.2\\]")
  fail("libver2-widget.so has no SONAME libver2-widget.so.2:\n${dynamic}")
endif()

# --- The unit names the installed monitor, and systemd accepts it where systemd is present.
file(STRINGS ${UNITDIR}/ver2-monitor.service exec REGEX "^ExecStart=")
string(REGEX REPLACE "^ExecStart=([^ ]*).*" "\\1" monitor "${exec}")
full(monitorStaged ${monitor})
if(NOT IS_ABSOLUTE "${monitor}" OR NOT EXISTS ${monitorStaged})
  fail("the unit's '${exec}' does not name the installed monitor")
endif()
find_program(SYSTEMD_ANALYZE systemd-analyze)
if(SYSTEMD_ANALYZE)
  # The staged copy, its ExecStart pointed at the staged monitor (checked above to be where
  # the unit names it), against this machine's own units. Only its own lines count.
  file(READ ${UNITDIR}/ver2-monitor.service unit)
  string(REPLACE "ExecStart=${monitor}" "ExecStart=${monitorStaged}" unit "${unit}")
  file(WRITE ${WORK}/verify/ver2-monitor.service "${unit}")
  execute_process(COMMAND ${SYSTEMD_ANALYZE} verify ${WORK}/verify/ver2-monitor.service
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR out MATCHES "ver2-monitor.service:")
    fail("systemd-analyze verify rejects the unit (${rc}):\n${out}")
  endif()
endif()

# --- The public header names nothing of the project's tree but its generated export header,
# shows nothing a host does not use, and compiles alone as C++17.
file(STRINGS ${INCLUDEDIR}/ver2/Ver2Widget.h includes REGEX "^ *#include")
foreach(line ${includes})
  if(NOT line MATCHES "#include (<(Q[A-Za-z]+|cstdint|memory)>|\"ver2/ver2_widget_export.h\")")
    fail("the installed header includes more than Qt, the standard library and its export "
         "header: ${line}")
  endif()
endforeach()
file(READ ${INCLUDEDIR}/ver2/Ver2Widget.h header)
string(REGEX REPLACE "  private:.*" "" public_part "${header}")
foreach(internal "Options" "panel\\(" "toolkit\\(" "QtToolkit" "class Ver2;")
  if(public_part MATCHES "${internal}")
    fail("the public part of the installed header shows the project's own ${internal}")
  endif()
endforeach()
set(ENV{PKG_CONFIG_PATH} ${LIBDIR}/pkgconfig)
run(COMMAND pkg-config --cflags ver2-widget OUTPUT cflags)
run(COMMAND pkg-config --libs ver2-widget OUTPUT libs)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(libs UNIX_COMMAND "${libs}")
file(WRITE ${WORK}/header.cpp "#include <ver2/Ver2Widget.h>\n")
run(COMMAND ${CXX} -std=c++17 -fPIC -Wall -Wextra -Wpedantic -Werror -fsyntax-only ${cflags}
            ${WORK}/header.cpp)

# --- The installed programs find their pictures without --base.
set(ENV{Temp} ${WORK}/values)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})
run(COMMAND ${BINDIR}/ver2 gui --screenshot ${WORK}/gui.png OUTPUT said)
if(said MATCHES "BildInit|BildShow" OR NOT EXISTS ${WORK}/gui.png)
  fail("the installed `ver2 gui` did not find its pictures:\n${said}")
endif()
# The demo shows the installed sample installation: pictures, version lines and all.
run(COMMAND ${BINDIR}/ver2 demo --simulate --shots ${WORK}/shots OUTPUT said)
if(said MATCHES "report:" OR NOT EXISTS ${WORK}/shots/ver2-healthy.png)
  fail("the installed `ver2 demo`:\n${said}")
endif()

# --- A host outside the tree: with the installed pictures, with none, through both packages.
function(check_host program label)
  run(COMMAND ${program} ${DATADIR}/ver2/ OUTPUT said)
  if(said MATCHES "BildInit|BildShow" OR NOT said MATCHES "temp 3\n" OR said MATCHES "size 0 ")
    fail("${label}: the host with the installed pictures saw:\n${said}")
  endif()
  if(NOT said MATCHES "report Number:53 Description:File not found")
    fail("${label}: the missing values file was not reported through the signal:\n${said}")
  endif()
  # A missing picture set: the window opens all the same and each missing picture is reported.
  run(COMMAND ${program} ${WORK}/no-pictures/ OUTPUT said)
  string(REGEX MATCHALL "BildInit Let" missing "${said}")
  list(LENGTH missing count)
  if(count LESS 1 OR NOT said MATCHES "BildShow Let" OR said MATCHES "size 0 ")
    fail("${label}: without pictures the host saw:\n${said}")
  endif()
endfunction()

run(COMMAND ${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK}/host-cmake -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${ROOT})
run(COMMAND ${CMAKE_COMMAND} --build ${WORK}/host-cmake)
check_host(${WORK}/host-cmake/host "find_package(Ver2)")

# The form with the panel through uic and through QUiLoader with the installed plugin.
set(ENV{QT_PLUGIN_PATH} ${LIBDIR}/qt6/plugins)
set(ENV{LD_LIBRARY_PATH} ${LIBDIR})
run(COMMAND ${WORK}/host-cmake/ui_host ${HOST_SOURCE}/form.ui ${HOST_SOURCE}/wrong-type.ui
            ${LIBDIR}/qt6/plugins/designer/libver2designer.so
    OUTPUT said)
message(STATUS "ui_host:\n${said}")
unset(ENV{QT_PLUGIN_PATH})
unset(ENV{LD_LIBRARY_PATH})

# The example operator screen builds against the installation and shows the panel.
run(COMMAND ${CMAKE_COMMAND} -S ${EXAMPLE_HOST} -B ${WORK}/example -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${ROOT})
run(COMMAND ${CMAKE_COMMAND} --build ${WORK}/example)
run(COMMAND ${WORK}/example/operator-screen --screenshot ${WORK}/example.png ${DATADIR}/ver2/
    OUTPUT said)
if(said MATCHES "BildInit|BildShow" OR NOT EXISTS ${WORK}/example.png)
  fail("the example host:\n${said}")
endif()

# A QML application outside the tree imports Ver2 from the installed module, found through
# QML_IMPORT_PATH in the staged prefix, and shows the panel with the installed pictures.
if(QUICK_EXAMPLE)
  set(qml ${LIBDIR}/qt6/qml)
  foreach(f ${qml}/Ver2/qmldir ${qml}/Ver2/libver2quick.so ${qml}/Ver2/ver2quick.qmltypes)
    if(NOT EXISTS ${f})
      fail("the installation lacks ${f}")
    endif()
  endforeach()
  file(READ ${qml}/Ver2/qmldir qmldir)
  if(NOT qmldir MATCHES "module Ver2\n" OR NOT qmldir MATCHES "typeinfo ver2quick.qmltypes")
    fail("the installed qmldir:\n${qmldir}")
  endif()
  file(READ ${qml}/Ver2/ver2quick.qmltypes types)
  if(NOT types MATCHES "\"Ver2/Ver2Panel 2.0\"" OR NOT types MATCHES "name: \"verzeichnis\"")
    fail("the installed type information does not describe Ver2Panel")
  endif()
  run(COMMAND readelf -d ${qml}/Ver2/libver2quick.so OUTPUT dynamic)
  if(dynamic MATCHES "libQt6Widgets")
    fail("the QML module links Qt Widgets:\n${dynamic}")
  endif()
  run(COMMAND ${CMAKE_COMMAND} -S ${QUICK_EXAMPLE} -B ${WORK}/quick -G ${GENERATOR}
              -DCMAKE_CXX_COMPILER=${CXX})
  run(COMMAND ${CMAKE_COMMAND} --build ${WORK}/quick)
  set(ENV{QML_IMPORT_PATH} ${qml})
  set(ENV{QT_QUICK_BACKEND} software)
  run(COMMAND ${WORK}/quick/operator-touch --screenshot ${WORK}/quick.png ${DATADIR}/ver2/
      OUTPUT said)
  if(said MATCHES "BildInit|BildShow|not installed|Error" OR NOT EXISTS ${WORK}/quick.png)
    fail("the QML operator screen with the installed module:\n${said}")
  endif()
  if(NOT said MATCHES "report: Number:53 Description:File not found")
    fail("the QML operator screen did not get the missing values file's report:\n${said}")
  endif()
  # Without the import path the module is not there: the check above is known to bite.
  unset(ENV{QML_IMPORT_PATH})
  execute_process(COMMAND ${WORK}/quick/operator-touch --screenshot ${WORK}/none.png
                  RESULT_VARIABLE rc OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(rc EQUAL 0 AND NOT EXISTS /usr/lib/x86_64-linux-gnu/qt6/qml/Ver2/qmldir)
    fail("the QML operator screen started without the module:\n${said}")
  endif()
  unset(ENV{QT_QUICK_BACKEND})
endif()

run(COMMAND ${CXX} -std=c++17 -fPIC ${cflags} ${HOST_SOURCE}/host.cpp -o ${WORK}/host-pkgconfig
            ${libs} -Wl,-rpath,${LIBDIR})
check_host(${WORK}/host-pkgconfig "pkg-config ver2-widget")

file(REMOVE_RECURSE ${WORK})
