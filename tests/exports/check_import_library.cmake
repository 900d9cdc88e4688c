# Checks the MSVC import library (dorvaneu.lib) against the module definition
# file: its import symbols (__imp_<name>) are exactly the names listed there;
# a program that refers to every one of them, linked with this library,
# imports exactly those names from the DLL and nothing else from it; and,
# run beside the DLL, it loads, so the loader bound every import by name.
#
#   cmake -DLIBRARY=<dorvaneu.lib> -DDEF_FILE=<dorvaneu.def> -DDLL=<dorvaneu.dll>
#         -DNM=<nm> -DOBJDUMP=<objdump> -DCC=<C compiler> -DWORK_DIR=<folder>
#         [-DEMULATOR=<wine-run.sh>] -P check_import_library.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/def_exports.cmake)
dorvaneu_read_def_exports("${DEF_FILE}" expected)
if(NOT expected)
  message(FATAL_ERROR "no export names found in ${DEF_FILE}")
endif()

function(compare what found)
  list(SORT found)
  list(REMOVE_DUPLICATES found)
  set(missing ${expected})
  list(REMOVE_ITEM missing ${found})
  set(extra ${found})
  list(REMOVE_ITEM extra ${expected})
  if(missing OR extra)
    message(FATAL_ERROR "${what} differ from the definition file\n"
      "  missing: ${missing}\n  not in the definition file: ${extra}")
  endif()
endfunction()

execute_process(COMMAND "${NM}" "${LIBRARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} ${LIBRARY} failed: ${result}")
endif()
string(REGEX MATCHALL "[ \t]I __imp_[^ \t\n]+" symbols "${dump}")
set(imports)
foreach(symbol IN LISTS symbols)
  string(REGEX REPLACE "^.*__imp_" "" name "${symbol}")
  list(APPEND imports "${name}")
endforeach()
compare("the import symbols of ${LIBRARY}" "${imports}")

# The program takes the address of every export (declared here without the
# header, as the linker sees them: plain C symbols).
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(declarations "")
set(addresses "")
foreach(name IN LISTS expected)
  string(APPEND declarations "extern void ${name}(void);\n")
  string(APPEND addresses "  ${name},\n")
endforeach()
file(WRITE "${WORK_DIR}/imports_all.c" "${declarations}
typedef void (*tFunction)(void);
static tFunction volatile functions[] = {\n${addresses}};
int main(void) {
  unsigned index;
  for (index = 0; index < sizeof functions / sizeof functions[0]; ++index)
    if (functions[index] == 0) return 1;
  return 0;
}
")
get_filename_component(dllName "${DLL}" NAME)
set(program "${WORK_DIR}/imports_all.exe")
execute_process(COMMAND "${CC}" "${WORK_DIR}/imports_all.c" "${LIBRARY}" -o "${program}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "linking a program with ${LIBRARY} failed:\n${output}")
endif()

execute_process(COMMAND "${OBJDUMP}" -p "${program}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${program} failed: ${result}")
endif()
string(REPLACE "\n" ";" lines "${dump}")
set(imports)
set(inDll FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*DLL Name: (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" dll)
    string(TOLOWER "${dll}" dll)
    string(TOLOWER "${dllName}" wanted)
    if(dll STREQUAL wanted)
      set(inDll TRUE)
    else()
      set(inDll FALSE)
    endif()
  elseif(inDll AND line MATCHES "^[ \t]*[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+([^ \t]+)$")
    list(APPEND imports "${CMAKE_MATCH_1}")
  endif()
endforeach()
compare("the names a program linked with ${LIBRARY} imports from ${dllName}" "${imports}")

file(COPY "${DLL}" DESTINATION "${WORK_DIR}")
execute_process(COMMAND ${EMULATOR} "${program}" RESULT_VARIABLE result
  OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a program linked with ${LIBRARY} did not load ${dllName} (${result}):\n${output}")
endif()
list(LENGTH expected count)
message(STATUS "${LIBRARY}: the ${count} exports of the definition file, bound by ${dllName}")
