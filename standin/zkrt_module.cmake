# The stand-in runtime: a strict relocating handle memory manager in a module
# of its own, which tests and the example host load beside the library. It is
# a test double of the runtime's memory manager, not part of the library, and
# is never installed as a module: the installed tree carries its sources
# (share/doc/dorvaneu/standin) for the example host to build.
#
# include(zkrt_module.cmake) defines zkrt_add_module; the sources are found
# beside this file, with the library's declarations of the runtime functions
# in ../src/host, in the source tree and in an installed one alike.

# zkrt_add_module(<target> [OUTPUT_NAME <name>] [IMAGE_VERSION <major> <minor>])
#   Builds one copy of the stand-in runtime module. OUTPUT_NAME is the file
#   name without suffix (default "zkrt": zkrt.dll, libzkrt.so; the shared
#   object's SONAME is its file name). IMAGE_VERSION (default 1 0) becomes the
#   PE image version on Windows and the value of gZKRTVersion everywhere
#   (major in the low 16 bits, minor in the high 16 bits), so copies built
#   with distinct versions can be told apart.
function(zkrt_add_module target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "IMAGE_VERSION" ${ARGN})
  if(NOT ARG_OUTPUT_NAME)
    set(ARG_OUTPUT_NAME zkrt)
  endif()
  if(NOT ARG_IMAGE_VERSION)
    set(ARG_IMAGE_VERSION 1 0)
  endif()
  list(GET ARG_IMAGE_VERSION 0 major)
  list(GET ARG_IMAGE_VERSION 1 minor)
  math(EXPR packed "(${minor} << 16) | ${major}" OUTPUT_FORMAT HEXADECIMAL)

  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  add_library(${target} SHARED ${dir}/handle_memory.cpp ${dir}/zkrt_exports.cpp)
  # The library's declarations of the runtime functions (src/host), which
  # the stand-in's definitions must match.
  target_include_directories(${target} PRIVATE ${dir} ${dir}/../src)
  target_compile_definitions(${target} PRIVATE ZKRT_IMAGE_VERSION=${packed}u)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  if(WIN32)
    target_sources(${target} PRIVATE ${dir}/zkrt.def)
    # CMake writes VERSION into the PE header as the image version.
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX ""
      VERSION ${major}.${minor})
    target_link_options(${target} PRIVATE -Wl,--exclude-all-symbols -Wl,--exclude-libs,ALL)
  else()
    # The version script decides what is exported; calls between the
    # module's own functions never leave the module.
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET default
      VISIBILITY_INLINES_HIDDEN OFF)
    target_link_options(${target} PRIVATE -Wl,--version-script=${dir}/zkrt.map
      -Wl,-Bsymbolic -Wl,--no-undefined)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${dir}/zkrt.map)
    target_link_libraries(${target} PRIVATE pthread)
  endif()
endfunction()
