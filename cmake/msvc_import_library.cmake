# dorvaneu.lib, the import library for MSVC projects (MinGW projects use
# libdorvaneu.dll.a, which the linker writes). It is made from the module
# definition file, the one export list, by the MinGW dlltool, whose import
# libraries both MSVC's link.exe and MinGW's ld read;
# tests/exports/check_import_library.cmake checks that it names exactly the
# exports of that list and that a program linked with it loads the DLL.
function(dorvaneu_add_msvc_import_library target defFile)
  find_program(DORVANEU_DLLTOOL NAMES x86_64-w64-mingw32-dlltool REQUIRED)
  set(library ${CMAKE_CURRENT_BINARY_DIR}/${target}.lib)
  add_custom_command(OUTPUT ${library}
    COMMAND ${DORVANEU_DLLTOOL} --machine i386:x86-64 --input-def ${defFile}
            --dllname $<TARGET_FILE_NAME:${target}> --output-lib ${target}.lib
            --deterministic-libraries
    # dlltool names the archive's members after the output path given: a
    # bare file name keeps the build folder out of the library.
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DEPENDS ${defFile}
    COMMENT "Import library for MSVC: ${target}.lib"
    VERBATIM)
  add_custom_target(${target}_msvc_import_library ALL DEPENDS ${library})
  set_property(TARGET ${target} PROPERTY DORVANEU_MSVC_IMPORT_LIBRARY ${library})
endfunction()
