# The DLL's version resource (VERSIONINFO), which Explorer's properties and
# installers show: file and product version from the project version, the
# description from the project, the copyright line from LICENSE. Compiled by
# the MinGW resource compiler (windres) as CMake's RC language.
function(dorvaneu_add_version_resource target)
  enable_language(RC)
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright REGEX "^Copyright " LIMIT_COUNT 1)
  if(NOT copyright MATCHES "^Copyright \\([cC]\\) [0-9, -]+ (.+)$")
    message(FATAL_ERROR "LICENSE has no line 'Copyright (c) <years> <holder>'")
  endif()
  set(DORVANEU_COPYRIGHT "${copyright}")
  set(DORVANEU_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
  set(DORVANEU_FILE_NAME "$<TARGET_FILE_NAME:${target}>")
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_resource.rc.in ${resource}.in @ONLY)
  # The file name is known once generators are evaluated.
  file(GENERATE OUTPUT ${resource} INPUT ${resource}.in)
  target_sources(${target} PRIVATE ${resource})
endfunction()
