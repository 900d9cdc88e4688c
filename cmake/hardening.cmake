# Hardening of the library, which runs inside long-lived host processes and
# is handed their data. Applied to the library's own code only (the core
# objects and the module linked from them), never to a parent project:
#
#  - both systems: -fstack-protector-strong (a guard value in every frame
#    that holds an array or a local whose address is taken, checked before
#    the function returns), and -Wformat -Werror=format-security (no printf
#    family call with a format that is not a literal and has no arguments);
#  - Linux: -D_FORTIFY_SOURCE=2 (the C library's checked variants of memcpy,
#    snprintf and the like wherever the compiler knows the size of the
#    destination), in the build types that optimise: the checks need the
#    optimiser's object sizes, and glibc warns without it. Builds that
#    instrument for a sanitizer or libFuzzer go without it: the sanitizers
#    intercept memcpy and its kin, not their checked variants, and would lose
#    sight of what those touch. And the shared object is linked with
#    -z relro -z now: every relocation is resolved at load time and the
#    tables that hold them are read-only from then on (full RELRO);
#  - Windows: the DLL keeps the DYNAMIC_BASE, HIGH_ENTROPY_VA and NX_COMPAT
#    characteristics that the MinGW-w64 linker gives it. GCC's support
#    library for the stack protector would seed its guard through the
#    cryptographic API of ADVAPI32.dll; the DLL imports only KERNEL32, msvcrt
#    and USER32, so it carries the guard and its failure routine itself
#    (src/platform/win32/stack_protector.cpp) and links no support library:
#    -fstack-protector-strong is a compile option only.
#
# tests/exports/check_module_hardening.cmake reads all of this back from the
# built module; docs/reference.md ("Building against the library") lists it.

# dorvaneu_harden(<object library> <shared library>)
function(dorvaneu_harden core module)
  set(cxx "$<COMPILE_LANGUAGE:C,CXX>")
  target_compile_options(${core} PRIVATE
    "$<${cxx}:-fstack-protector-strong;-Wformat;-Werror=format-security>")
  if(WIN32)
    return()
  endif()
  set(instrumented FALSE)
  if(DORVANEU_BUILD_FUZZERS OR "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "-fsanitize=")
    set(instrumented TRUE)
  endif()
  # DORVANEU_FORTIFIED on the module: 1 where it is built with the checked
  # variants (read by the hardening test).
  if(instrumented)
    set_target_properties(${module} PROPERTIES DORVANEU_FORTIFIED 0)
  else()
    set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
    # -U first: a definition from the environment's flags (a distribution's
    # default, CFLAGS) would otherwise clash with this one.
    target_compile_options(${core} PRIVATE
      "$<$<AND:${cxx},${optimised}>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    set_target_properties(${module} PROPERTIES DORVANEU_FORTIFIED "$<BOOL:${optimised}>")
  endif()
  target_link_options(${module} PRIVATE -Wl,-z,relro -Wl,-z,now)
endfunction()
