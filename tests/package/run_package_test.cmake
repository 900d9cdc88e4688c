# Runs the package test (tests/package/CMakeLists.txt):
#   cmake -DSETTINGS=<package_test_settings.cmake> -P run_package_test.cmake
# The settings name the build to pack, the folder to work in, the consumer
# project and how to build and run it, and the files the archive must hold.
include(${SETTINGS})

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/run_step.cmake)

# A fresh archive, tree and consumer builds every time: nothing of an earlier
# run, or of the system, can stand in for what this build packs.
file(REMOVE_RECURSE ${WORK_DIR})
set(consumerBuild ${WORK_DIR}/consumer)

# The release archive of this build, made as tools/release.sh makes it, and
# extracted: its one top-level folder is the tree every step below uses.
set(archiveDir ${WORK_DIR}/archive)
run_step("packing ${BUILD_DIR}" ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${archiveDir})
file(GLOB archive ${archiveDir}/dorvaneu-*.zip ${archiveDir}/dorvaneu-*.tar.gz)
list(LENGTH archive archiveCount)
if(NOT archiveCount EQUAL 1)
  message(FATAL_ERROR "cpack made ${archiveCount} archives, not one: ${archive}")
endif()
set(extracted ${WORK_DIR}/extracted)
file(MAKE_DIRECTORY ${extracted})
run_step("extracting ${archive}" ${CMAKE_COMMAND} -E chdir ${extracted} ${CMAKE_COMMAND} -E tar xf ${archive})
file(GLOB prefix LIST_DIRECTORIES true ${extracted}/*)
list(LENGTH prefix topCount)
if(NOT topCount EQUAL 1 OR NOT IS_DIRECTORY "${prefix}")
  message(FATAL_ERROR "the archive does not hold one top-level folder: ${prefix}")
endif()

# Exactly the expected files: nothing missing, and no built fixture
# (stand-in runtime, tests, example host) packed with them.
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

# Every path the installed documents and the header name below docs/,
# examples/, hostkit/ or standin/ (relative to the top of the source tree,
# which is share/doc/dorvaneu in an installed one), and every relative link
# of the documents, leads to a file or folder in both places.
function(check_pointers installedFile relativeFolder)
  file(READ ${prefix}/${installedFile} text)
  string(REGEX MATCHALL "(docs|examples|hostkit|standin)/[A-Za-z0-9_./-]*[A-Za-z0-9_]" paths "${text}")
  list(REMOVE_DUPLICATES paths)
  foreach(path IN LISTS paths)
    foreach(root ${prefix}/${DOC_DIR} ${SOURCE_DIR})
      if(NOT EXISTS ${root}/${path})
        message(SEND_ERROR "${installedFile} names ${path}, which is missing from ${root}")
      endif()
    endforeach()
  endforeach()
  # Brackets would confuse CMake's lists: each "](" becomes a marker first.
  string(REPLACE "](" "<link>" text "${text}")
  string(REGEX MATCHALL "<link>[^)#: ]+" links "${text}")
  foreach(link IN LISTS links)
    string(REPLACE "<link>" "" link "${link}")
    get_filename_component(folder ${prefix}/${installedFile} DIRECTORY)
    foreach(place ${folder} ${SOURCE_DIR}/${relativeFolder})
      if(NOT EXISTS ${place}/${link})
        message(SEND_ERROR "${installedFile} links to ${link}, which is missing from ${place}")
      endif()
    endforeach()
  endforeach()
endfunction()
foreach(document IN LISTS EXPECTED_FILES)
  if(document MATCHES "^${DOC_DIR}/(.*)\\.md$")
    get_filename_component(relativeFolder ${CMAKE_MATCH_1} DIRECTORY)
    check_pointers(${document} "${relativeFolder}")
  endif()
endforeach()
check_pointers(${HEADER} "")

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
# run_consumer(<program> [<library folder>]): the shared object is found
# through the folder given, or through the program's own run path.
function(run_consumer program)
  if(EMULATOR)
    run_step("running the consumer" ${EMULATOR} ${program})
  elseif(ARGC GREATER 1)
    run_step("running the consumer" ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${ARGV1} ${program})
  else()
    run_step("running the consumer" ${program})
  endif()
  # The header the consumer compiled against states this build's version.
  if(NOT stepOutput MATCHES "dorvaneu consumer: ok \\(header version ${VERSION}\\)")
    message(FATAL_ERROR "the consumer did not report success with version ${VERSION}:\n${stepOutput}")
  endif()
  message(STATUS "${stepOutput}")
endfunction()
run_consumer(${consumerBuild}/dorvaneu_consumer${EXECUTABLE_SUFFIX} ${prefix}/${LIBRARY_DIR})

# The same consumer built by hand, with only what pkg-config says, from the
# prefix's pkg-config file alone (no other folder is searched).
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${PC_DIR})
unset(ENV{PKG_CONFIG_PATH})
run_step("pkg-config --modversion" ${PKG_CONFIG} --modversion dorvaneu)
string(STRIP "${stepOutput}" pcVersion)
if(NOT pcVersion STREQUAL VERSION)
  message(FATAL_ERROR "dorvaneu.pc states version '${pcVersion}', not ${VERSION}")
endif()
run_step("pkg-config --cflags --libs" ${PKG_CONFIG} --cflags --libs dorvaneu)
string(STRIP "${stepOutput}" pcFlags)
string(FIND "${pcFlags}" "${prefix}/" at)
if(at EQUAL -1)
  message(FATAL_ERROR "pkg-config's flags do not lead into the prefix: ${pcFlags}")
endif()
separate_arguments(pcFlags UNIX_COMMAND "${pcFlags}")
separate_arguments(cFlags UNIX_COMMAND "${C_FLAGS}")
separate_arguments(linkFlags UNIX_COMMAND "${EXE_LINKER_FLAGS}")
set(pcBuild ${WORK_DIR}/pkg-config-consumer)
file(MAKE_DIRECTORY ${pcBuild})
set(pcProgram ${pcBuild}/dorvaneu_consumer${EXECUTABLE_SUFFIX})
run_step("building the consumer with pkg-config's flags" ${C_COMPILER} ${cFlags} -std=c99
  -Wall -Wextra -Wpedantic -Werror ${CONSUMER_SOURCE}/main.c ${pcFlags} ${linkFlags}
  -o ${pcProgram})
if(EMULATOR)
  file(COPY ${prefix}/${LIBRARY_DIR}/dorvaneu.dll DESTINATION ${pcBuild})
endif()
run_consumer(${pcProgram} ${prefix}/${LIBRARY_DIR})

# The example host, built from the tree's copy of its sources.
run_step("the example host from the archive" ${CMAKE_COMMAND} -DPREFIX=${prefix}
  -DBUILD_DIR=${WORK_DIR}/example-host -DGENERATOR=${GENERATOR} -DINITIAL_CACHE=${INITIAL_CACHE}
  -DEMULATOR=${EMULATOR} -P ${CMAKE_CURRENT_LIST_DIR}/run_example_host.cmake)
string(STRIP "${stepOutput}" stepOutput)
message("${stepOutput}")

# The consumer again, with the library's source tree as its subproject. It
# links the library built there, which it finds through its run path (or
# beside it, on Windows); it installs nothing and packs nothing, as the
# library's install rules and release archive are its own project's only.
set(subprojectBuild ${WORK_DIR}/subproject-consumer)
run_step("configuring the consumer with the library as a subproject" ${CMAKE_COMMAND}
  -S ${CONSUMER_SOURCE} -B ${subprojectBuild} -G ${GENERATOR} -C ${INITIAL_CACHE}
  -DDORVANEU_SOURCE_DIR=${SOURCE_DIR})
if(EXISTS ${subprojectBuild}/CPackConfig.cmake)
  message(FATAL_ERROR "the subproject wrote a CPack configuration for the consumer")
endif()
run_step("building the consumer with the library as a subproject" ${CMAKE_COMMAND}
  --build ${subprojectBuild})
run_consumer(${subprojectBuild}/dorvaneu_consumer${EXECUTABLE_SUFFIX})
set(subprojectInstall ${WORK_DIR}/subproject-install)
run_step("installing the consumer" ${CMAKE_COMMAND} --install ${subprojectBuild}
  --prefix ${subprojectInstall})
file(GLOB_RECURSE installedBySubproject ${subprojectInstall}/*)
if(installedBySubproject)
  message(FATAL_ERROR "the subproject installed files into its parent's install: "
    "${installedBySubproject}")
endif()
