# Builds the example host from an installed tree or an extracted release
# archive, as its user would (examples/host/CMakeLists.txt), and runs it
# against the library of that tree: natively, or under the emulator (Wine)
# for a Windows tree cross-built with the toolchain file.
#
#   cmake -DPREFIX=<tree> -DBUILD_DIR=<folder> [-DGENERATOR=<generator>]
#         [-DINITIAL_CACHE=<file>] [-DTOOLCHAIN_FILE=<file>] [-DEMULATOR=<program>]
#         -P run_example_host.cmake
#
# BUILD_DIR is emptied first. The host exits with 0 only when every export
# answered as the library promises; its output ends with "all as expected".
foreach(required PREFIX BUILD_DIR)
  if(NOT ${required})
    message(FATAL_ERROR "${required} is required")
  endif()
endforeach()
# Relative paths are taken from the folder the script runs in.
file(REAL_PATH "${PREFIX}" PREFIX)
get_filename_component(BUILD_DIR "${BUILD_DIR}" ABSOLUTE)
set(source ${PREFIX}/share/doc/dorvaneu/examples/host)
if(NOT EXISTS ${source}/CMakeLists.txt)
  message(FATAL_ERROR "${PREFIX} holds no example host to build (${source}/CMakeLists.txt)")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/run_step.cmake)

file(REMOVE_RECURSE ${BUILD_DIR})
set(configure ${CMAKE_COMMAND} -S ${source} -B ${BUILD_DIR} -DCMAKE_PREFIX_PATH=${PREFIX})
if(GENERATOR)
  list(APPEND configure -G ${GENERATOR})
endif()
if(INITIAL_CACHE)
  list(APPEND configure -C ${INITIAL_CACHE})
endif()
if(TOOLCHAIN_FILE)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
run_step("configuring the example host from ${source}" ${configure})
# The package came from the tree, not from anywhere else on the machine.
file(STRINGS ${BUILD_DIR}/CMakeCache.txt foundAt REGEX "^dorvaneu_DIR:")
string(REGEX REPLACE "^dorvaneu_DIR:PATH=" "" foundAt "${foundAt}")
file(REAL_PATH "${foundAt}" realFoundAt)
string(FIND "${realFoundAt}/" "${PREFIX}/" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the example host found the package at ${foundAt}, outside ${PREFIX}")
endif()
run_step("building the example host" ${CMAKE_COMMAND} --build ${BUILD_DIR})

file(GLOB program ${BUILD_DIR}/bin/example_host ${BUILD_DIR}/bin/example_host.exe)
if(NOT program)
  message(FATAL_ERROR "no example host in ${BUILD_DIR}/bin")
endif()
run_step("running the example host" ${EMULATOR} ${program})
if(NOT stepOutput MATCHES "all as expected")
  message(FATAL_ERROR "the example host did not report success:\n${stepOutput}")
endif()
message(STATUS "example host built from ${PREFIX} and run: all as expected")
