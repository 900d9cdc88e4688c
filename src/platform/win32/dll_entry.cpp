// Win32 module entry of dorvaneu.dll; Win32 code only.
//
// The C runtime's startup code builds the static objects (module/
// static_objects.cpp) before it calls this function for process attach, and
// destroys them after it returns for process detach. The entry point itself
// only switches off thread notifications: the library keeps no per-thread
// state, so attach and detach calls for every thread of the host would be
// pure overhead.
//
// The DLL carries its own copy of the C++ runtime, whose exception handling
// allocates an emergency pool (some 73 KB) from the process heap when the
// module loads and never frees it by itself. A host that loads and unloads
// the library repeatedly would lose that much with every unload, so the pool
// is handed back when the module is unloaded by FreeLibrary (`reserved` is
// null then; at process exit the system reclaims everything anyway). Nothing
// of the library can throw after this point: no export may run during the
// unload, and the static objects' destructors do not throw.
#include <windows.h>

namespace __gnu_cxx {
// The C++ runtime's release of its emergency exception pool (libstdc++).
void __freeres() noexcept;
}  // namespace __gnu_cxx

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) __gnu_cxx::__freeres();
  return TRUE;
}
