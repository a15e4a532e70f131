# The page's package.json (and its lock file) and the Windows build's vcpkg.json
# carry the version of the top CMakeLists.txt's project() line. A CTest test (version_agrees); also by hand:
#   cmake -DREPO=<repository> -DVERSION=<x.y.z> -P scripts/check-version.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT REPO OR NOT VERSION)
  message(FATAL_ERROR "usage: cmake -DREPO=<repository> -DVERSION=<x.y.z> -P check-version.cmake")
endif()

file(READ ${REPO}/package.json package)
string(JSON package_version GET "${package}" version)
file(READ ${REPO}/package-lock.json lock)
string(JSON lock_version GET "${lock}" version)
string(JSON lock_root_version GET "${lock}" packages "" version)
file(READ ${REPO}/vcpkg.json vcpkg)
string(JSON vcpkg_version GET "${vcpkg}" version)

set(problems 0)
foreach(found IN ITEMS "package.json:${package_version}" "package-lock.json:${lock_version}"
                       "package-lock.json (root package):${lock_root_version}"
                       "vcpkg.json:${vcpkg_version}")
  string(REGEX REPLACE ":[^:]*$" "" where "${found}")
  string(REGEX REPLACE "^.*:" "" version "${found}")
  if(NOT version STREQUAL VERSION)
    message(SEND_ERROR "${where} says ${version}; the project (CMakeLists.txt) is ${VERSION}")
    math(EXPR problems "${problems} + 1")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "the version numbers disagree")
endif()
message(STATUS "package.json, package-lock.json and vcpkg.json carry ${VERSION}")
