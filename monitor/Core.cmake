# SPDX-License-Identifier: Apache-2.0
# The part of the monitor that is the same on every system: configuration, rules, the values
# file's and ver2.prom's text, NUT's protocol, simulated machines and the service loop. Linux
# (CMakeLists.txt here) and Windows (windows/CMakeLists.txt) add their own sources, their
# connection to upsd, output directory and shell.
set(VER2_MONITOR_CORE
  Config.cpp Evaluator.cpp Metrics.cpp Nut.cpp Service.cpp Simulation.cpp SmartJson.cpp
  ValuesText.cpp)
list(TRANSFORM VER2_MONITOR_CORE PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
