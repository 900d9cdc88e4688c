# Install rules: the library, its public header, a CMake package and a
# pkg-config file, so that a host project finds it with find_package(dorvaneu)
# (imported target dorvaneu::dorvaneu) or `pkg-config dorvaneu`; and the
# documents with the sources the example host is built from. No built
# fixture is installed: neither the stand-in runtime module, nor a test, the
# example host or a benchmark program.
#
#   Linux:   lib/libdorvaneu.so.1.0.0, lib/libdorvaneu.so.1, lib/libdorvaneu.so
#   Windows: bin/dorvaneu.dll, lib/libdorvaneu.dll.a (MinGW's import library),
#            lib/dorvaneu.lib (MSVC's)
#   both:    include/dorvaneu.h, lib/cmake/dorvaneu/*.cmake,
#            lib/pkgconfig/dorvaneu.pc,
#            share/doc/dorvaneu/ (README.md, CHANGELOG.md, LICENSE,
#            docs/reference.md, docs/reliability.md, the benchmark plots
#            bench/results/*.svg, examples/host/*, hostkit/*, standin/*,
#            src/host/runtime_interface.h with the list it is made from,
#            src/host/runtime_functions.h)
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

if(WIN32)
  install(FILES $<TARGET_PROPERTY:dorvaneu,DORVANEU_MSVC_IMPORT_LIBRARY>
    DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

# pkg-config: the prefix is found from the file's own place, so that an
# extracted release archive works wherever it lies.
file(RELATIVE_PATH DORVANEU_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" DORVANEU_PC_TO_PREFIX "${DORVANEU_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/dorvaneu.pc.in ${CMAKE_CURRENT_BINARY_DIR}/dorvaneu.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/dorvaneu.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The licence travels with every copy of the library, with the documents and
# what the example host is built from on its own (examples/host/CMakeLists.txt
# says how): every file of examples/; hostkit/, the host-side helpers it is
# built on; and the stand-in runtime, a test double of the runtime's memory
# manager (standin/, with the library's declarations of the runtime
# functions, src/host/runtime_interface.h, that it is compiled against, and
# the list of those functions they are made from, runtime_functions.h). Each
# keeps its place relative to the top of the source tree, below
# share/doc/dorvaneu: a path that the README, the reference or the header
# names, such as docs/reference.md or examples/host, is then the same in the
# source tree and in an installed one.
file(GLOB_RECURSE DORVANEU_EXAMPLE_SOURCES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/examples/*
  ${PROJECT_SOURCE_DIR}/hostkit/*
  ${PROJECT_SOURCE_DIR}/standin/*)
list(APPEND DORVANEU_EXAMPLE_SOURCES src/host/runtime_interface.h src/host/runtime_functions.h)
set(DORVANEU_INSTALLED_DOCUMENTS README.md CHANGELOG.md LICENSE docs/reference.md
  docs/reliability.md ${DORVANEU_EXAMPLE_SOURCES})
# The README shows the plots of the latest full benchmark runs.
list(APPEND DORVANEU_INSTALLED_DOCUMENTS bench/results/lookup_time.svg bench/results/ratios.svg)
foreach(document IN LISTS DORVANEU_INSTALLED_DOCUMENTS)
  get_filename_component(folder ${document} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${document} DESTINATION ${CMAKE_INSTALL_DOCDIR}/${folder})
endforeach()
