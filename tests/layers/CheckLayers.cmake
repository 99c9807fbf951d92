# SPDX-License-Identifier: Apache-2.0
# Rejects #include "..." lines that run against the layers:
#   app -> composition -> panel -> support -> platform interfaces <- backends
# The backends (platform/linux, platform/headless, platform/qt) see the interfaces, and the Qt
# backend the Linux one; nothing below composition sees the panel, nothing but app sees app.
# An include without a directory is the file's own neighbour. -DROOT=the tree to check.
cmake_minimum_required(VERSION 3.25)

set(iface "platform/[^/]+\\.h")
set(allowed_platform "${iface}")
set(allowed_platform/linux "${iface}|platform/linux/")
set(allowed_platform/headless "${iface}|platform/headless/")
set(allowed_platform/qt "${iface}|platform/qt/|platform/linux/")
# The Windows services share the Linux folder's picture decoder and code page header.
set(allowed_platform/windows "${iface}|platform/windows/|platform/linux/")
set(allowed_support "${iface}|support/")
set(allowed_panel "${iface}|support/|panel/")
set(allowed_composition "platform/|support/|panel/|composition/|ver2/")
set(allowed_app "${iface}|support/|panel/|composition/|app/")
set(allowed_monitor "${iface}|platform/linux/|monitor/")
set(allowed_designer "ver2/")
set(layers platform platform/linux platform/headless platform/qt platform/windows support panel composition app
    monitor designer)

set(violations "")
set(checked 0)
foreach(layer ${layers})
  if(layer STREQUAL "platform")
    file(GLOB files ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp)
  else()
    file(GLOB_RECURSE files ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  endif()
  foreach(file ${files})
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
      if(NOT included MATCHES "/" OR included MATCHES "^(${allowed_${layer}})")
        continue()
      endif()
      file(RELATIVE_PATH shown ${ROOT} ${file})
      string(APPEND violations "  ${shown}: #include \"${included}\" (${layer} may include: "
             "${allowed_${layer}})\n")
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no sources found under ${ROOT}")
endif()
if(violations)
  message(FATAL_ERROR "includes against the layers:\n${violations}")
endif()
message(STATUS "${checked} files keep to the layers")
