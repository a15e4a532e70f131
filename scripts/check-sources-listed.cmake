# Every backend source and every unit test is named in exactly one place of the
# backend's CMake files, so no file is left out of the build or built twice. The
# build lists its files by name; this check is what keeps a new file from being
# forgotten. A CTest test (sources_listed); also by hand:
#   cmake -DREPO=<repository> -P scripts/check-sources-listed.cmake
#
# A name counts where it stands as a word in a CMakeLists.txt under backend/
# (comments aside), relative to that file's folder. Platform branches are read
# alike, so a file of either platform counts. backend/fuzz is a project of its
# own that builds a few of these files again, and is not read.
cmake_minimum_required(VERSION 3.25)

if(NOT REPO)
  message(FATAL_ERROR "usage: cmake -DREPO=<repository> -P check-sources-listed.cmake")
endif()
set(backend ${REPO}/backend)

# This check is the one place that lists the tree, to compare it with the lists.
file(GLOB_RECURSE sources ${backend}/src/*.cpp)
file(GLOB_RECURSE tests ${backend}/tests/*_test.cpp)
file(GLOB_RECURSE all_cmake_files ${backend}/CMakeLists.txt)
set(fuzz_dir ${backend}/fuzz)
set(cmake_files)
foreach(cmake_file IN LISTS all_cmake_files)
  cmake_path(IS_PREFIX fuzz_dir ${cmake_file} in_fuzz)
  if(NOT in_fuzz)
    list(APPEND cmake_files ${cmake_file})
  endif()
endforeach()

set(listed)
foreach(cmake_file IN LISTS cmake_files)
  cmake_path(GET cmake_file PARENT_PATH folder)
  file(STRINGS ${cmake_file} lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(REGEX MATCHALL "(^|[ \t(])[A-Za-z0-9_./-]+\\.cpp" names "${line}")
    foreach(name IN LISTS names)
      string(REGEX REPLACE "^[ \t(]" "" name "${name}")
      cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY ${folder} NORMALIZE OUTPUT_VARIABLE path)
      list(APPEND listed ${path})
    endforeach()
  endforeach()
endforeach()

set(problems 0)
foreach(file IN LISTS sources tests)
  list(FIND listed ${file} at)
  cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${REPO} OUTPUT_VARIABLE shown)
  if(at EQUAL -1)
    message(SEND_ERROR "${shown} is in no target")
    math(EXPR problems "${problems} + 1")
    continue()
  endif()
  set(rest ${listed})
  list(REMOVE_AT rest ${at})
  list(FIND rest ${file} again)
  if(NOT again EQUAL -1)
    message(SEND_ERROR "${shown} is named more than once")
    math(EXPR problems "${problems} + 1")
  endif()
endforeach()

# Names of files that are gone would only fail the build of the platform that
# compiles them.
list(REMOVE_DUPLICATES listed)
foreach(path IN LISTS listed)
  if(NOT EXISTS ${path})
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${REPO} OUTPUT_VARIABLE shown)
    message(SEND_ERROR "${shown} is named but does not exist")
    math(EXPR problems "${problems} + 1")
  endif()
endforeach()

list(LENGTH sources source_count)
list(LENGTH tests test_count)
if(problems)
  message(FATAL_ERROR "${problems} problem(s) in the backend's source lists")
endif()
message(STATUS "${source_count} sources and ${test_count} test files, each in one target")
