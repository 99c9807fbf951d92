# Debian packages through CPack: `cpack -G DEB` in the build directory (configured with the
# default prefix /usr) writes one package per component:
#   ver2                  the programs, the picture set, the sample installation, the unit and
#                         /etc/ver2/ver2-monitor.ini (a conffile)
#   libver2-widget2       the widget library libver2-widget.so.2
#   libver2-widget-dev    header, the CMake package Ver2, ver2-widget.pc, the .so link
#   ver2-designer-plugin  the Qt Designer plugin
#   qml6-module-ver2      the QML module Ver2 (Ver2Panel) for Qt Quick hosts
# Dependencies come from the binaries (dpkg-shlibdeps); each package carries the copyright
# file and the Debian changelog in /usr/share/doc/<package>/.
set(VER2_DEB_REVISION 1)
set(VER2_DEB_MAINTAINER "Ver2 Developers <ver2@example.org>")

set(VER2_DEB_PACKAGES ver2)
set(VER2_DEB_COMPONENTS ${VER2_PROGRAMS_COMPONENT})
if(TARGET ver2_widget)
  list(APPEND VER2_DEB_PACKAGES libver2-widget${PROJECT_VERSION_MAJOR} libver2-widget-dev)
  list(APPEND VER2_DEB_COMPONENTS ${VER2_RUNTIME_COMPONENT} ${VER2_DEVELOPMENT_COMPONENT})
endif()
if(TARGET ver2_designer_plugin)
  list(APPEND VER2_DEB_PACKAGES ver2-designer-plugin)
  list(APPEND VER2_DEB_COMPONENTS designer)
endif()
if(TARGET ver2quick)
  list(APPEND VER2_DEB_PACKAGES qml6-module-ver2)
  list(APPEND VER2_DEB_COMPONENTS qml)
endif()

# copyright and changelog.Debian.gz (compressed without name and time stamp) per package.
set(VER2_DEB_DOC ${PROJECT_BINARY_DIR}/deb-doc)
file(MAKE_DIRECTORY ${VER2_DEB_DOC})
execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
                OUTPUT_FILE ${VER2_DEB_DOC}/changelog.Debian.gz RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip of the Debian changelog failed")
endif()
foreach(package component IN ZIP_LISTS VER2_DEB_PACKAGES VER2_DEB_COMPONENTS)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${VER2_DEB_DOC}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component}
          EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ver2)
set(CPACK_PACKAGE_VENDOR "The Ver2 Developers")
set(CPACK_PACKAGE_CONTACT ${VER2_DEB_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${VER2_DEB_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VER2_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VER2_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ver2)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "diagnostics panel and monitoring service for industrial PCs
 Ver2 shows the health of the PC it runs on (cabinet, fans, voltages, CMOS
 battery, hard disk, temperature, UPS) with a list of diagnostic messages.
 This package holds the ver2 program (demo, gui, show and run commands), the
 monitoring service ver2-monitor with its systemd unit and configuration, the
 panel's picture set and a sample installation.")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/conffiles.in
               ${PROJECT_BINARY_DIR}/deb-control/ver2/conffiles @ONLY)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/deb-control/ver2/conffiles)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libver2-widget${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The library's shlibs entry and the ldconfig trigger, as debhelper would write them.
set(VER2_DEB_RUNTIME_CONTROL ${PROJECT_BINARY_DIR}/deb-control/runtime)
file(WRITE ${VER2_DEB_RUNTIME_CONTROL}/shlibs
     "libver2-widget ${PROJECT_VERSION_MAJOR} libver2-widget${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION})\n")
file(WRITE ${VER2_DEB_RUNTIME_CONTROL}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${VER2_DEB_RUNTIME_CONTROL}/shlibs
    ${VER2_DEB_RUNTIME_CONTROL}/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Ver2 diagnostics panel as a Qt widget - library
 The shared library of ver2::Ver2Widget, the Ver2 diagnostics panel as a
 Qt 6 widget that an operator application places on one of its screens.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libver2-widget-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS ${VER2_RUNTIME_COMPONENT})
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "Ver2 diagnostics panel as a Qt widget - development files
 The header <ver2/Ver2Widget.h>, the CMake package Ver2 (target Ver2::Widget)
 and the pkg-config file ver2-widget, for building a Qt host that embeds the
 Ver2 diagnostics panel.")

set(CPACK_DEBIAN_DESIGNER_PACKAGE_NAME ver2-designer-plugin)
set(CPACK_DEBIAN_DESIGNER_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_DESIGNER_DEPENDS ${VER2_RUNTIME_COMPONENT})
# The plugin links the widget library of this same build.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
set(CPACK_COMPONENT_DESIGNER_DESCRIPTION "Ver2 diagnostics panel in Qt Designer's widget box
 A Qt Designer plugin that offers ver2::Ver2Widget in the Ver2 group, so that
 a form of an operator application can hold the Ver2 diagnostics panel.")

set(CPACK_DEBIAN_QML_PACKAGE_NAME qml6-module-ver2)
set(CPACK_DEBIAN_QML_PACKAGE_SECTION libs)
# The report box is a QtQuick.Window; the plugin's libraries come from dpkg-shlibdeps.
set(CPACK_DEBIAN_QML_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript")
set(CPACK_COMPONENT_QML_DESCRIPTION "Ver2 diagnostics panel for Qt Quick - QML module
 The QML module Ver2 with the type Ver2Panel, the Ver2 diagnostics panel as a
 Qt Quick item that a QML operator screen (a touch panel PC, for example)
 places on one of its screens: import Ver2, then Ver2Panel { verzeichnis: ... }.")

include(CPack)
