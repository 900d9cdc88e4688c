# Reproducible builds: the same sources give byte-identical binaries, whatever
# folder they are built in and whenever. Two things would differ otherwise:
#  - paths: __FILE__ in recorded source names and the debug information's
#    file and compilation folder names. The source folder is mapped to
#    nothing (recorded paths read "src/..."), the build folder to ".". The
#    build folder lies inside the source folder, and GCC applies the map given
#    last first (clang the longest), so the build folder's map comes last;
#  - the PE time stamp, and with it the image checksum: the DLL carries none.
# The Linux build-id is a hash of the linked contents and so follows from the
# rest. tools/release.sh builds the library twice and compares.
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=.>")
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
