# SPDX-License-Identifier: Apache-2.0
# What an installation holds (GNUInstallDirs under CMAKE_INSTALL_PREFIX):
#   bin/ver2, bin/ver2-monitor                    the programs
#   share/ver2/Kastrel/                           the picture set (the programs' default base)
#   share/ver2/examples/                          the sample installation `ver2 demo` shows
#                                                 and its values file (the Designer preview)
#   share/man/man1/ver2.1.gz, man8/ver2-monitor.8.gz, man8/ver2-smart.8.gz  the manual pages
#   share/doc/ver2/                               README and the documents
#   /etc/ver2/ver2-monitor.ini                    the monitor's configuration (PREFIX/etc/ver2
#                                                 under a prefix other than /usr)
#   /lib/systemd/system/ver2-monitor.service      the unit, naming the installed monitor
#   /lib/systemd/system/ver2-smart.service, .timer the SMART helper's unit and timer (both
#                                                 PREFIX/lib/systemd/system under another prefix)
#   libexec/ver2/ver2-smart                       the SMART helper they run
#   lib/<multiarch>/libver2-widget.so.<major>     the widget library, its header
#   include/ver2/Ver2Widget.h                     under include/, the CMake package Ver2 and
#   lib/<multiarch>/cmake/Ver2/, pkgconfig/       the pkg-config file ver2-widget.pc
#   lib/<multiarch>/qt6/plugins/designer/         the Qt Designer plugin
#   lib/<multiarch>/qt6/qml/Ver2/                 the QML module Ver2: plugin, qmldir, types
# Tests, benchmarks, fuzz targets and the picture generator are not installed.

# Components, which the Debian packages follow: programs (the programs, pictures, unit and
# configuration), runtime (the widget library) and development (header, packages, plugin).
set(VER2_PROGRAMS_COMPONENT programs)
set(VER2_RUNTIME_COMPONENT runtime)
set(VER2_DEVELOPMENT_COMPONENT development)

install(TARGETS ver2 ver2-monitor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT ${VER2_PROGRAMS_COMPONENT})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/Kastrel DESTINATION ${CMAKE_INSTALL_DATADIR}/ver2
        COMPONENT ${VER2_PROGRAMS_COMPONENT})
# The sample installation; its picture set is the installed one.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/drive-c ${PROJECT_SOURCE_DIR}/examples/install
        ${PROJECT_SOURCE_DIR}/examples/values
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ver2/examples COMPONENT ${VER2_PROGRAMS_COMPONENT}
        PATTERN Kastrel EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/examples/README.md ${PROJECT_SOURCE_DIR}/examples/first-look.ver2
        ${PROJECT_SOURCE_DIR}/examples/layouts.ver2
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ver2/examples COMPONENT ${VER2_PROGRAMS_COMPONENT})
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/install-links)
file(CREATE_LINK ../../Kastrel ${PROJECT_BINARY_DIR}/install-links/Kastrel SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/install-links/Kastrel
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ver2/examples/install
        COMPONENT ${VER2_PROGRAMS_COMPONENT})

# The manual pages, compressed as Debian keeps them (without name and time stamp).
foreach(page ver2.1 ver2-monitor.8 ver2-smart.8)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
  execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/man/man${section}/${page}
                  OUTPUT_FILE ${PROJECT_BINARY_DIR}/man/${page}.gz RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip of the manual page ${page} failed")
  endif()
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
          COMPONENT ${VER2_PROGRAMS_COMPONENT})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/man1/ver2.1
             ${PROJECT_SOURCE_DIR}/docs/man/man8/ver2-monitor.8 ${PROJECT_SOURCE_DIR}/docs/man/man8/ver2-smart.8)

file(GLOB VER2_DOCS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${VER2_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT ${VER2_PROGRAMS_COMPONENT})

# The configuration and the units: under the prefix /usr in /etc/ver2 and where Debian keeps
# system units, under any other prefix inside it. `cmake --install --prefix DIR` may name another
# prefix than the configured one, so the destinations and the units' program paths are settled
# when the installation runs (cmake/Ver2InstallSystem.cmake.in). VER2_CONFIG_DIR and
# VER2_SYSTEMD_UNIT_DIR tell the tests where an installation to the configured prefix puts them.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(VER2_CONFIG_DIR /etc/ver2)
  set(VER2_DEFAULT_UNIT_DIR /lib/systemd/system)
else()
  set(VER2_CONFIG_DIR ${CMAKE_INSTALL_SYSCONFDIR}/ver2)
  set(VER2_DEFAULT_UNIT_DIR lib/systemd/system)
endif()
# -DVER2_SYSTEMD_UNIT_DIR=DIR puts the units elsewhere.
set(VER2_SYSTEMD_UNIT_DIR_GIVEN "${VER2_SYSTEMD_UNIT_DIR}")
if(NOT VER2_SYSTEMD_UNIT_DIR)
  set(VER2_SYSTEMD_UNIT_DIR ${VER2_DEFAULT_UNIT_DIR})
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/Ver2InstallSystem.cmake.in
               ${PROJECT_BINARY_DIR}/Ver2InstallSystem.cmake @ONLY)
install(SCRIPT ${PROJECT_BINARY_DIR}/Ver2InstallSystem.cmake COMPONENT ${VER2_PROGRAMS_COMPONENT})

# The SMART helper (the only part with disk access) that its unit and timer run.
# The build writes its version into it (ver2-smart --version).
configure_file(${PROJECT_SOURCE_DIR}/monitor/ver2-smart ${PROJECT_BINARY_DIR}/libexec/ver2-smart @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/libexec/ver2-smart DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/ver2
        COMPONENT ${VER2_PROGRAMS_COMPONENT})

# The QML module Ver2 where Qt looks for QML modules (Debian: /usr/lib/<arch>/qt6/qml), with
# the plugin, its qmldir and the type information for tooling.
if(TARGET ver2quick)
  set(VER2_QML_DIR ${CMAKE_INSTALL_LIBDIR}/qt6/qml/Ver2)
  install(TARGETS ver2quick LIBRARY DESTINATION ${VER2_QML_DIR} COMPONENT qml)
  install(FILES ${PROJECT_BINARY_DIR}/qml/Ver2/qmldir ${PROJECT_BINARY_DIR}/qml/Ver2/ver2quick.qmltypes
          DESTINATION ${VER2_QML_DIR} COMPONENT qml)
endif()

if(NOT TARGET ver2_widget)
  return()
endif()

# The widget library, its header and the packages a host finds it with.
install(TARGETS ver2_widget EXPORT Ver2Targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${VER2_RUNTIME_COMPONENT}
                NAMELINK_COMPONENT ${VER2_DEVELOPMENT_COMPONENT})
install(FILES ${PROJECT_SOURCE_DIR}/composition/include/ver2/Ver2Widget.h
              ${PROJECT_BINARY_DIR}/composition/include/ver2/ver2_widget_export.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ver2 COMPONENT ${VER2_DEVELOPMENT_COMPONENT})

include(CMakePackageConfigHelpers)
set(VER2_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Ver2)
install(EXPORT Ver2Targets NAMESPACE Ver2:: DESTINATION ${VER2_CMAKE_DIR}
        COMPONENT ${VER2_DEVELOPMENT_COMPONENT})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/Ver2Config.cmake.in
  ${PROJECT_BINARY_DIR}/Ver2Config.cmake INSTALL_DESTINATION ${VER2_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/Ver2ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/Ver2Config.cmake ${PROJECT_BINARY_DIR}/Ver2ConfigVersion.cmake
        DESTINATION ${VER2_CMAKE_DIR} COMPONENT ${VER2_DEVELOPMENT_COMPONENT})

# pkg-config: paths relative to the .pc file's own place, so the installation can move.
file(RELATIVE_PATH VER2_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" VER2_PC_TO_PREFIX "${VER2_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/ver2-widget.pc.in ${PROJECT_BINARY_DIR}/ver2-widget.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ver2-widget.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT ${VER2_DEVELOPMENT_COMPONENT})
