# The release archive is the install tree (cmake/install.cmake) under one
# top-level folder: dorvaneu-1.0.0-win64.zip for Windows,
# dorvaneu-1.0.0-linux-x86_64.tar.gz for Linux. Extracted, its folder is an
# install prefix that find_package(dorvaneu) accepts. tools/release.sh builds
# both with cpack.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
endif()
set(CPACK_PACKAGE_NAME dorvaneu)
set(CPACK_PACKAGE_VENDOR "the dorvaneu authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
# The archived library carries no debug information (MinGW's DWARF is of no
# use to the usual Windows debuggers, and over 90% of the DLL); its
# exports are untouched, which tools/release.sh checks on the archive.
set(CPACK_STRIP_FILES TRUE)
# A checksum file beside the archive, for whoever downloads it.
set(CPACK_PACKAGE_CHECKSUM SHA256)
# No source package: the repository is the source.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
