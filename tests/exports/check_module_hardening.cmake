# Reads back from the built module what cmake/hardening.cmake asks of it, as
# a packager's hardening check would:
#
#  - shared object: BIND_NOW in the dynamic section (the FLAGS entry, or NOW
#    in FLAGS_1) and a GNU_RELRO segment (full RELRO); __stack_chk_fail among
#    the imports (the stack protector); with FORTIFIED, at least one checked
#    variant (__*_chk) among them, which the C library provides where the
#    library calls memcpy, snprintf and the like with a destination of known
#    size. The dynamic symbols survive stripping: an archived library passes
#    too.
#  - DLL: the DYNAMIC_BASE, HIGH_ENTROPY_VA and NX_COMPAT characteristics;
#    imports from exactly KERNEL32.dll, msvcrt.dll and USER32.dll; the stack
#    protector's guard and failure routine defined and called from the
#    library's code. That last part reads the symbol table, so it needs the
#    module before stripping.
#
#   cmake -DMODULE=<file> -DKIND=elf -DREADELF=<readelf> -DNM=<nm> [-DFORTIFIED=ON]
#         -P check_module_hardening.cmake
#   cmake -DMODULE=<file> -DKIND=pe -DOBJDUMP=<objdump> -DNM=<nm> -P check_module_hardening.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/run_step.cmake)

# read_tool(<variable> <command>...): the command's output, or the script
# fails.
function(read_tool variable)
  run_step("${ARGN}" ${ARGN})
  set(${variable} "${stepOutput}" PARENT_SCOPE)
endfunction()

set(found)
if(KIND STREQUAL "elf")
  read_tool(dynamic "${READELF}" -dW "${MODULE}")
  if(dynamic MATCHES "\\(BIND_NOW\\)" OR dynamic MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW"
     OR dynamic MATCHES "\\(FLAGS_1\\)[^\n]*[ :]NOW")
    list(APPEND found "BIND_NOW")
  else()
    message(SEND_ERROR "${MODULE}: no BIND_NOW in the dynamic section (linked without -z now):\n${dynamic}")
  endif()
  read_tool(segments "${READELF}" -lW "${MODULE}")
  if(segments MATCHES "\n[ \t]*GNU_RELRO[ \t]")
    list(APPEND found "GNU_RELRO")
  else()
    message(SEND_ERROR "${MODULE}: no GNU_RELRO segment (linked without -z relro)")
  endif()
  read_tool(imports "${NM}" -D --undefined-only "${MODULE}")
  if(imports MATCHES "[ \t]__stack_chk_fail(@|\n)")
    list(APPEND found "__stack_chk_fail")
  else()
    message(SEND_ERROR "${MODULE}: does not import __stack_chk_fail (built without the stack protector)")
  endif()
  string(REGEX MATCHALL "[ \t]__[a-z0-9_]+_chk(@|\n)" checked "${imports}")
  list(TRANSFORM checked REPLACE "[ \t@\n]" "")
  list(REMOVE_ITEM checked __stack_chk_fail)
  if(FORTIFIED)
    if(checked)
      list(APPEND found ${checked})
    else()
      message(SEND_ERROR "${MODULE}: imports no checked C library function (__*_chk): "
        "built without -D_FORTIFY_SOURCE=2")
    endif()
  endif()
elseif(KIND STREQUAL "pe")
  read_tool(headers "${OBJDUMP}" -p "${MODULE}")
  if(NOT headers MATCHES "DllCharacteristics[ \t]+[0-9a-fA-F]+\n(([ \t]+[A-Z_]+\n)*)")
    message(FATAL_ERROR "${MODULE}: no DllCharacteristics in the output of ${OBJDUMP} -p")
  endif()
  string(REGEX MATCHALL "[A-Z_]+" characteristics "${CMAKE_MATCH_1}")
  foreach(wanted DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT)
    if(wanted IN_LIST characteristics)
      list(APPEND found ${wanted})
    else()
      message(SEND_ERROR "${MODULE}: the DLL characteristic ${wanted} is missing "
        "(it has: ${characteristics})")
    endif()
  endforeach()
  string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${headers}")
  list(TRANSFORM dlls REPLACE "DLL Name: " "")
  list(TRANSFORM dlls TOLOWER)
  list(SORT dlls)
  if(NOT dlls STREQUAL "kernel32.dll;msvcrt.dll;user32.dll")
    message(SEND_ERROR "${MODULE}: imports from ${dlls}, not from exactly kernel32.dll, "
      "msvcrt.dll and user32.dll")
  endif()
  read_tool(symbols "${NM}" "${MODULE}")
  if(NOT symbols MATCHES "\n[0-9a-fA-F]+ T __stack_chk_fail\n"
     OR NOT symbols MATCHES "\n[0-9a-fA-F]+ [DB] __stack_chk_guard\n")
    message(FATAL_ERROR "${MODULE}: no stack protector guard and failure routine among its "
      "symbols (a stripped DLL cannot be checked for them)")
  endif()
  read_tool(code "${OBJDUMP}" -d "${MODULE}")
  string(REGEX MATCHALL "\tcall[^\n]*<__stack_chk_fail>" checks "${code}")
  list(LENGTH checks checkCount)
  if(checkCount EQUAL 0)
    message(SEND_ERROR "${MODULE}: no function checks the stack guard (built without the stack protector)")
  endif()
  list(APPEND found "${checkCount} calls of __stack_chk_fail")
else()
  message(FATAL_ERROR "KIND must be pe or elf, not '${KIND}'")
endif()
list(JOIN found ", " foundText)
message(STATUS "hardening: ${foundText}")
