# SPDX-License-Identifier: Apache-2.0
# Include roots per layer. Every library target sees the headers of its own directory and of
# the targets it links, nothing else: a root under the build tree holds a link to the
# directory, spelled as the sources include it ("panel/Ver2.h"), so an include that runs
# against the layers fails to build. For platform/ itself only the interface headers the target
# lists are linked (INTERFACES_ONLY): its backends (common/, linux/, windows/, headless/, qt/)
# are separate targets.
#
#   ver2_include_root(TARGET DIR [INTERFACES_ONLY] [PRIVATE])
function(ver2_include_root target dir)
  cmake_parse_arguments(ARG "INTERFACES_ONLY;PRIVATE" "" "" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
  if(ARG_INTERFACES_ONLY)
    file(MAKE_DIRECTORY ${root}/${dir})
    get_target_property(sources ${target} SOURCES)
    foreach(header ${sources})
      if(header MATCHES "\\.h$")
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir}/${header} ${root}/${dir}/${header} SYMBOLIC)
      endif()
    endforeach()
  else()
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(ARG_PRIVATE)
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()
