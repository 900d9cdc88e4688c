# Included by the consumer right after add_subdirectory(<dorvaneu source>):
# the library's source tree, added to another project, gives it the target
# dorvaneu::dorvaneu and nothing else. Any of these checks failing fails the
# configuration with the reason.

# The same name as the installed package's target, for the shared library.
if(NOT TARGET dorvaneu::dorvaneu)
  message(FATAL_ERROR "the subproject defines no target dorvaneu::dorvaneu")
endif()
get_target_property(aliased dorvaneu::dorvaneu ALIASED_TARGET)
get_target_property(type dorvaneu::dorvaneu TYPE)
if(NOT aliased STREQUAL "dorvaneu" OR NOT type STREQUAL "SHARED_LIBRARY")
  message(FATAL_ERROR "dorvaneu::dorvaneu is '${aliased}' of type ${type}, "
    "not an alias of the shared library dorvaneu")
endif()

# Nothing flows into a target that links it but the include folder of the
# public header and the library itself.
foreach(property INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS
                 INTERFACE_LINK_OPTIONS INTERFACE_COMPILE_FEATURES INTERFACE_LINK_LIBRARIES)
  get_target_property(value dorvaneu ${property})
  if(value)
    message(SEND_ERROR "dorvaneu hands its users ${property}: ${value}")
  endif()
endforeach()

# Every target and test of the subproject's folders: the library's own
# targets only, no test, example, stand-in runtime, benchmark or fuzzer.
set(libraryTargets dorvaneu dorvaneu_core)
if(WIN32)
  list(APPEND libraryTargets dorvaneu_msvc_import_library)
endif()
set(folders ${DORVANEU_SOURCE_DIR})
set(targets)
while(folders)
  list(POP_FRONT folders folder)
  get_property(folderTargets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(folderTests DIRECTORY ${folder} PROPERTY TESTS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  list(APPEND targets ${folderTargets})
  list(APPEND folders ${subfolders})
  if(folderTests)
    message(SEND_ERROR "the subproject registers tests in ${folder}: ${folderTests}")
  endif()
endwhile()
set(extraTargets ${targets})
list(REMOVE_ITEM extraTargets ${libraryTargets})
if(extraTargets)
  message(SEND_ERROR "the subproject brings targets besides the library: ${extraTargets}")
endif()

# None of the library's settings reached this project's folder: its flags,
# output folders, warnings as errors, visibility presets, language levels.
foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS LINK_OPTIONS INCLUDE_DIRECTORIES
                 LINK_DIRECTORIES)
  get_property(value DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY ${property})
  if(value)
    message(SEND_ERROR "the subproject set ${property} of the consumer's folder: ${value}")
  endif()
endforeach()
foreach(variable CMAKE_RUNTIME_OUTPUT_DIRECTORY CMAKE_LIBRARY_OUTPUT_DIRECTORY
                 CMAKE_ARCHIVE_OUTPUT_DIRECTORY CMAKE_COMPILE_WARNING_AS_ERROR
                 CMAKE_C_VISIBILITY_PRESET CMAKE_CXX_VISIBILITY_PRESET
                 CMAKE_VISIBILITY_INLINES_HIDDEN CMAKE_POSITION_INDEPENDENT_CODE
                 CMAKE_C_STANDARD CMAKE_CXX_STANDARD CMAKE_CXX_EXTENSIONS)
  if(DEFINED ${variable})
    message(SEND_ERROR "the subproject set ${variable} for the consumer: '${${variable}}'")
  endif()
endforeach()
