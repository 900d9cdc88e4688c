# The ABI of the shared object against a stored baseline (libabigail's
# abidw and abidiff, over the library's debug information, restricted to
# the exports and to the types of the public header):
#
#   cmake -DABIDIFF=<abidiff> -DBASELINE=<file.abi> -DLIBRARY=<shared object>
#         -DHEADERS=<folder of the public header> -P check_abi.cmake
#   cmake -DABIDW=<abidw> -DBASELINE=<file.abi> -DLIBRARY=<shared object>
#         -DHEADERS=<folder of the public header> -DWRITE=ON -P check_abi.cmake
#
# Compared, the library passes when its ABI is the baseline's or adds to it
# (a new export, a new symbol): the additions are reported. Anything else
# fails with abidiff's report: an export removed or changed (a parameter or
# return type, a type it reaches), a symbol removed, another SONAME. abidiff
# flags only some of these as incompatible on its own (a parameter whose
# type changed is to it a mere change), so its summary lines are read too.
#
# WRITE=ON writes the baseline from the library instead: the ABI of a
# release, kept in the source tree (tests/abi/dorvaneu-<version>.abi).
cmake_minimum_required(VERSION 3.25)

foreach(required BASELINE LIBRARY HEADERS)
  if(NOT ${required})
    message(FATAL_ERROR "${required} is required")
  endif()
endforeach()

if(WRITE)
  # Only what a host can reach: the exports, the types of the header; no
  # source locations or build folders, so that the file depends on the
  # interface alone.
  execute_process(COMMAND ${ABIDW} --headers-dir ${HEADERS} --exported-interfaces-only
      --drop-private-types --drop-undefined-syms --no-show-locs --no-corpus-path
      --no-comp-dir-path --type-id-style hash --out-file ${BASELINE} ${LIBRARY}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "abidw could not read ${LIBRARY} (${status}):\n${output}")
  endif()
  message(STATUS "ABI of ${LIBRARY} written to ${BASELINE}")
  return()
endif()

execute_process(COMMAND ${ABIDIFF} --headers-dir2 ${HEADERS} --drop-private-types
    ${BASELINE} ${LIBRARY}
  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "abidiff did not run: ${status}")
endif()
# abidiff's exit status is a set of bits: 1 an error, 2 a usage error, 4 a
# change of the ABI, 8 a change it deems incompatible.
math(EXPR failedToCompare "${status} & 3")
math(EXPR changed "${status} & 4")
math(EXPR incompatible "${status} & 8")
if(failedToCompare)
  message(FATAL_ERROR "abi check: abidiff could not compare ${LIBRARY} with ${BASELINE} "
    "(${status}):\n${report}")
endif()
if(status EQUAL 0)
  message(STATUS "abi check: ${LIBRARY} has the ABI of ${BASELINE}")
  return()
endif()
# abidiff's report as it wrote it, before the verdict.
message(NOTICE "${report}")

# Summary lines read "Functions changes summary: 0 Removed, 1 Changed, 0
# Added function" (also for variables and for symbols that the debug
# information does not describe); a count of removed or changed ones is a
# break even where abidiff sets no incompatible bit.
set(breaks)
string(REGEX MATCHALL "[^\n]*changes summary:[^\n]*" summaries "${report}")
foreach(summary IN LISTS summaries)
  if(summary MATCHES "[1-9][0-9]* Removed" OR summary MATCHES "[1-9][0-9]* Changed")
    list(APPEND breaks "${summary}")
  endif()
endforeach()
if(report MATCHES "ELF SONAME changed" OR report MATCHES "architecture changed")
  list(APPEND breaks "SONAME or architecture")
endif()
if(incompatible OR breaks)
  message(FATAL_ERROR "abi check: incompatible with ${BASELINE} (abidiff's report above)")
endif()
if(NOT summaries)
  message(FATAL_ERROR "abi check: abidiff reported a change without a summary (${status})")
endif()
message(STATUS "abi check: ${LIBRARY} adds to the ABI of ${BASELINE} (abidiff's report above)")
