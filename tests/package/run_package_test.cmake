# Runs the package test (tests/package/CMakeLists.txt):
#   cmake -DSETTINGS=<package_test_settings.cmake> -P run_package_test.cmake
# The settings name the build to install, the folder to work in, the consumer
# project and how to build and run it, and the files the install must leave.
include(${SETTINGS})

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
  set(stepOutput "${output}" PARENT_SCOPE)
endfunction()

# A fresh prefix and consumer build every time: nothing of an earlier run, or
# of the system, can stand in for what this build installs.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(consumerBuild ${WORK_DIR}/consumer)

run_step("installing ${BUILD_DIR}" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Exactly the expected files: nothing missing, and no fixture (stand-in
# runtime, tests, example host) installed with them.
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
set(missing ${EXPECTED_FILES})
list(REMOVE_ITEM missing ${installed})
set(extra ${installed})
list(REMOVE_ITEM extra ${EXPECTED_FILES})
if(missing OR extra)
  message(FATAL_ERROR "installed files differ from the expected ones\n"
    "  missing: ${missing}\n  not expected: ${extra}")
endif()

# Linux: the link name points to the SONAME, the SONAME to the real file, and
# the real file records that SONAME.
list(LENGTH LIBRARY_CHAIN chainLength)
if(chainLength GREATER 0)
  math(EXPR last "${chainLength} - 1")
  foreach(index RANGE 0 ${last})
    list(GET LIBRARY_CHAIN ${index} link)
    if(index EQUAL last)
      if(IS_SYMLINK ${prefix}/${link})
        message(FATAL_ERROR "${link} is a symbolic link, not the library itself")
      endif()
      break()
    endif()
    math(EXPR next "${index} + 1")
    list(GET LIBRARY_CHAIN ${next} target)
    get_filename_component(targetName ${target} NAME)
    file(READ_SYMLINK ${prefix}/${link} pointsTo)
    if(NOT IS_SYMLINK ${prefix}/${link} OR NOT pointsTo STREQUAL targetName)
      message(FATAL_ERROR "${link} should be a symbolic link to ${targetName}, is '${pointsTo}'")
    endif()
  endforeach()
  run_step("reading the library's headers" ${OBJDUMP} -p ${prefix}/${link})
  if(NOT stepOutput MATCHES "SONAME +${SONAME}\n")
    message(FATAL_ERROR "${link} does not record the SONAME ${SONAME}:\n${stepOutput}")
  endif()
endif()

run_step("configuring the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${consumerBuild}
  -G ${GENERATOR} -C ${INITIAL_CACHE} -DCMAKE_PREFIX_PATH=${prefix})
# The package came from the prefix, not from anywhere else on the machine.
file(STRINGS ${consumerBuild}/CMakeCache.txt foundAt REGEX "^dorvaneu_DIR:")
if(NOT foundAt STREQUAL "dorvaneu_DIR:PATH=${prefix}/${PACKAGE_DIR}")
  message(FATAL_ERROR "the consumer found the package elsewhere: ${foundAt}")
endif()

run_step("building the consumer" ${CMAKE_COMMAND} --build ${consumerBuild})
run_step("running the consumer" ${EMULATOR} ${consumerBuild}/dorvaneu_consumer${EXECUTABLE_SUFFIX})
if(NOT stepOutput MATCHES "dorvaneu consumer: ok")
  message(FATAL_ERROR "the consumer did not report success:\n${stepOutput}")
endif()
message(STATUS "${stepOutput}")
