# Checks the version resource of the DLL, as the resource compiler reads it
# back: the numeric file and product versions and the strings Explorer and
# installers show.
#
#   cmake -DMODULE=<dorvaneu.dll> -DWINDRES=<windres> -DVERSION=<1.0.0>
#         -DDESCRIPTION=<text> -DLICENSE=<LICENSE> -P check_version_resource.cmake
execute_process(COMMAND "${WINDRES}" -i "${MODULE}" -O rc OUTPUT_VARIABLE resource
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${WINDRES} could not read the resources of ${MODULE}: ${errors}")
endif()
if(NOT resource MATCHES "VERSIONINFO")
  message(FATAL_ERROR "${MODULE} has no version resource:\n${resource}")
endif()
string(REPLACE "." ", " numeric "${VERSION}")
file(STRINGS "${LICENSE}" copyright REGEX "^Copyright " LIMIT_COUNT 1)
get_filename_component(fileName "${MODULE}" NAME)
set(expectations
  "FILEVERSION ${numeric}, 0"
  "PRODUCTVERSION ${numeric}, 0"
  "VALUE \"FileVersion\", \"${VERSION}\""
  "VALUE \"ProductVersion\", \"${VERSION}\""
  "VALUE \"OriginalFilename\", \"${fileName}\""
  "VALUE \"FileDescription\", \"${DESCRIPTION}\""
  "VALUE \"LegalCopyright\", \"${copyright}\"")
foreach(expectation IN LISTS expectations)
  string(FIND "${resource}" "${expectation}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "the version resource of ${MODULE} lacks: ${expectation}")
  endif()
endforeach()
if(NOT resource MATCHES "FILETYPE 0x2\n")
  message(SEND_ERROR "the version resource of ${MODULE} does not describe a DLL")
endif()
message(STATUS "${MODULE}: version resource ${VERSION}")
