# SPDX-License-Identifier: Apache-2.0
cmake_minimum_required(VERSION 3.25)
# Runs clang-format --dry-run --Werror over every C and C++ source of the tree; a file that
# the project's .clang-format would change fails the check and is named in the output.
#
#   cmake -DSOURCE_DIR=<tree> -DCLANG_FORMAT=<program> -P CheckFormat.cmake
if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
  message(FATAL_ERROR "clang-format not found (scripts/setup.sh --all installs it)")
endif()

# The directories that hold the project's sources; build trees inside the worktree (build/,
# build-asan/) hold generated code and are not looked at.
set(dirs app bench composition designer examples fuzz monitor panel platform support tests
    tools ver2)
set(files)
foreach(dir ${dirs})
  file(GLOB_RECURSE found ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h
       ${SOURCE_DIR}/${dir}/*.c)
  list(APPEND files ${found})
endforeach()
list(SORT files)
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()

execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${files}
                WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "clang-format finds unformatted code:\n${errors}")
endif()
message(STATUS "${count} sources formatted as .clang-format says")
