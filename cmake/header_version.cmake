# The public header states the library's version for the compiler
# (DORVANEU_VERSION_MAJOR, _MINOR, _PATCH, _STRING); the project version in
# CMakeLists.txt states it for the build, the package files and the DLL's
# version resource. Configuring fails when the two disagree, and runs again
# when the header changes, so neither can be bumped alone.
function(dorvaneu_check_header_version header)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(READ ${header} text)
  foreach(part MAJOR MINOR PATCH)
    if(NOT text MATCHES "#define DORVANEU_VERSION_${part} ([0-9]+)\n")
      message(FATAL_ERROR "${header} does not define DORVANEU_VERSION_${part}")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION_${part})
      message(FATAL_ERROR "${header}: DORVANEU_VERSION_${part} is ${CMAKE_MATCH_1}, "
        "the project version ${PROJECT_VERSION} says ${PROJECT_VERSION_${part}}")
    endif()
  endforeach()
  set(expected "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
  if(NOT text MATCHES "#define DORVANEU_VERSION_STRING \"([^\"]*)\"\n"
     OR NOT CMAKE_MATCH_1 STREQUAL expected)
    message(FATAL_ERROR "${header}: DORVANEU_VERSION_STRING should be \"${expected}\"")
  endif()
endfunction()
