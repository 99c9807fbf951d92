# What an installation holds (GNUInstallDirs under CMAKE_INSTALL_PREFIX):
#   bin/ver2, bin/ver2-monitor                    the programs
#   share/ver2/Kastrel/                           the picture set (the programs' default base)
#   share/ver2/examples/                          the sample installation `ver2 demo` shows
#   share/doc/ver2/                               README and the documents
#   <sysconfdir>/ver2/ver2-monitor.ini            the monitor's configuration
#   <systemd unit dir>/ver2-monitor.service       the unit, naming the installed monitor
#   <systemd unit dir>/ver2-smart.service, .timer the SMART helper's unit and timer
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

file(GLOB VER2_DOCS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${VER2_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT ${VER2_PROGRAMS_COMPONENT})

# Under the prefix /usr the configuration goes to /etc and the unit where Debian keeps system
# units; under any other prefix both stay inside it (relative, so `--prefix` moves them too).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(VER2_CONFIG_DIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/ver2)
  set(VER2_DEFAULT_UNIT_DIR /lib/systemd/system)
else()
  set(VER2_CONFIG_DIR ${CMAKE_INSTALL_SYSCONFDIR}/ver2)
  set(VER2_DEFAULT_UNIT_DIR lib/systemd/system)
endif()
# -DVER2_SYSTEMD_UNIT_DIR=DIR puts the unit elsewhere.
if(NOT VER2_SYSTEMD_UNIT_DIR)
  set(VER2_SYSTEMD_UNIT_DIR ${VER2_DEFAULT_UNIT_DIR})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/monitor/ver2-monitor.ini DESTINATION ${VER2_CONFIG_DIR}
        COMPONENT ${VER2_PROGRAMS_COMPONENT})

# The unit names the monitor where this installation puts it.
set(VER2_MONITOR_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/ver2-monitor)
configure_file(${PROJECT_SOURCE_DIR}/monitor/ver2-monitor.service.in
               ${PROJECT_BINARY_DIR}/ver2-monitor.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ver2-monitor.service DESTINATION ${VER2_SYSTEMD_UNIT_DIR}
        COMPONENT ${VER2_PROGRAMS_COMPONENT})
# The SMART helper (the only part with disk access) and its unit and timer.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/monitor/ver2-smart DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/ver2
        COMPONENT ${VER2_PROGRAMS_COMPONENT})
set(VER2_SMART_PROGRAM ${CMAKE_INSTALL_FULL_LIBEXECDIR}/ver2/ver2-smart)
configure_file(${PROJECT_SOURCE_DIR}/monitor/ver2-smart.service.in
               ${PROJECT_BINARY_DIR}/ver2-smart.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ver2-smart.service ${PROJECT_SOURCE_DIR}/monitor/ver2-smart.timer
        DESTINATION ${VER2_SYSTEMD_UNIT_DIR} COMPONENT ${VER2_PROGRAMS_COMPONENT})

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
