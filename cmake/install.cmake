# Install rules: the library, its public header and a CMake package, so that a
# host project finds it with find_package(dorvaneu) and links the imported
# target dorvaneu::dorvaneu. The stand-in runtime, the tests, the example host
# and the benchmarks are development fixtures and are never installed.
#
#   Linux:   lib/libdorvaneu.so.1.0.0, lib/libdorvaneu.so.1, lib/libdorvaneu.so
#   Windows: bin/dorvaneu.dll, lib/libdorvaneu.dll.a (the import library)
#   both:    include/dorvaneu.h, lib/cmake/dorvaneu/*.cmake,
#            share/doc/dorvaneu/ (README.md, LICENSE, reference.md)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DORVANEU_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/dorvaneu
  CACHE STRING "Where the CMake package files of dorvaneu are installed (below the prefix)")
mark_as_advanced(DORVANEU_INSTALL_CMAKEDIR)

install(TARGETS dorvaneu EXPORT dorvaneuTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  # Also for consumers whose CMake predates file sets (3.23).
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT dorvaneuTargets
  NAMESPACE dorvaneu::
  DESTINATION ${DORVANEU_INSTALL_CMAKEDIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/dorvaneuConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/dorvaneuConfig.cmake
  INSTALL_DESTINATION ${DORVANEU_INSTALL_CMAKEDIR})
# One major version keeps its exports and their behaviour; the file also
# refuses a 32-bit consumer of this 64-bit library.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/dorvaneuConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/dorvaneuConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/dorvaneuConfigVersion.cmake
  DESTINATION ${DORVANEU_INSTALL_CMAKEDIR})

# The licence travels with every copy of the library; the README and the
# reference describe every export. The reference joins them once it exists:
# the glob (rather than if(EXISTS)) makes the build configure again when it
# appears or goes away.
file(GLOB DORVANEU_REFERENCE CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/reference.md)
set(DORVANEU_INSTALLED_DOCUMENTS
  ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${DORVANEU_REFERENCE})
install(FILES ${DORVANEU_INSTALLED_DOCUMENTS} DESTINATION ${CMAKE_INSTALL_DOCDIR})
