# SPDX-License-Identifier: Apache-2.0
# Rejects #include "..." lines that run against the layers:
#   app -> composition -> panel -> support -> platform interfaces <- backends
# The pieces every backend shares (platform/common) see only the interfaces. The backends
# (platform/linux, platform/windows, platform/headless, platform/qt, platform/quick,
# platform/win32) see the interfaces and the shared pieces, never one another (but for the Win32
# toolkit, which takes the Windows folder's system header and text conversion, and the two Qt
# toolkits, qt/ widgets and quick/ Qt Quick, which share platform/qtgui): what is Linux stays in
# linux/, and no other backend and not the monitor includes it. Nothing below composition sees
# the panel, nothing but app sees
# app. An include without a directory is the file's own neighbour. -DROOT=the tree to check.
cmake_minimum_required(VERSION 3.25)

set(iface "platform/[^/]+\\.h")
set(common "platform/common/")
set(allowed_platform "${iface}")
set(allowed_platform/common "${iface}|${common}")
set(allowed_platform/linux "${iface}|${common}|platform/linux/")
set(allowed_platform/headless "${iface}|${common}|platform/headless/")
set(allowed_platform/qtgui "${iface}|${common}|platform/qtgui/")
set(allowed_platform/qt "${iface}|${common}|platform/qtgui/|platform/qt/")
set(allowed_platform/quick "${iface}|${common}|platform/qtgui/|platform/quick/")
set(allowed_platform/windows "${iface}|${common}|platform/windows/")
set(allowed_platform/win32 "${iface}|${common}|platform/win32/|platform/windows/(Win32|Wide)\\.h")
set(allowed_support "${iface}|support/")
set(allowed_panel "${iface}|support/|panel/")
set(allowed_composition "platform/|support/|panel/|composition/|ver2/")
set(allowed_app "${iface}|support/|panel/|composition/|app/")
# The monitor's core (monitor/*.h) is shared; its Linux sources (monitor/sources/) and its
# Windows sources and service shell (monitor/windows/) never include one another, and the
# Windows room alone sees the Windows folder's system header and text conversion. The sources'
# one contract, monitor/sources/Source.h, is the core's.
set(monitor_core "monitor/[^/]+\\.h|monitor/sources/Source\\.h")
set(allowed_monitor "${iface}|${common}|${monitor_core}")
set(allowed_monitor/sources "${iface}|${common}|${monitor_core}|monitor/sources/")
set(allowed_monitor/windows
    "${iface}|${common}|${monitor_core}|monitor/windows/|platform/windows/(Win32|Wide)\\.h")
set(allowed_designer "ver2/")
set(layers platform platform/common platform/linux platform/headless platform/qtgui platform/qt
    platform/quick platform/windows platform/win32 support panel composition app monitor
    monitor/sources monitor/windows designer)

# Folders with sources that are no product layer: the tests, benchmarks, fuzzers, the embedding
# examples (built against the installed headers) and the project's own tools. Every other folder
# holding a .h or .cpp must be a layer above, or the check fails: a new room that nobody added
# here would otherwise go unchecked without anyone noticing.
set(outside tests bench fuzz examples tools)

set(violations "")
set(unlisted "")
file(GLOB tops LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
file(GLOB platform_rooms LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/platform/*)
foreach(dir ${tops} ${platform_rooms})
  # Hidden folders and build trees (which hold generated sources) are not the project's rooms.
  get_filename_component(leaf ${dir} NAME)
  if(NOT IS_DIRECTORY ${ROOT}/${dir} OR leaf MATCHES "^\\." OR EXISTS ${ROOT}/${dir}/CMakeCache.txt
     OR dir IN_LIST layers OR dir IN_LIST outside OR dir STREQUAL "platform")
    continue()
  endif()
  file(GLOB_RECURSE sources ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp)
  if(sources)
    string(APPEND unlisted "  ${dir}/\n")
  endif()
endforeach()

set(checked 0)
foreach(layer ${layers})
  if(layer STREQUAL "platform" OR layer STREQUAL "monitor")
    file(GLOB files ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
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
set(report "")
if(unlisted)
  string(APPEND report "source folders that the layer check does not know (add each to "
         "`layers` with the includes it may make, or to `outside`):\n${unlisted}")
endif()
if(violations)
  string(APPEND report "includes against the layers:\n${violations}")
endif()
if(report)
  message(FATAL_ERROR "${report}")
endif()
message(STATUS "${checked} files keep to the layers")
