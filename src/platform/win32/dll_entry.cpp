// Win32 module entry of dorvaneu.dll; Win32 code only.
//
// The C runtime's startup code builds the static objects (module/
// static_objects.cpp) before it calls this function for process attach, and
// destroys them after it returns for process detach. The entry point itself
// only switches off thread notifications: the library's own code keeps no
// per-thread state, so attach and detach calls for every thread of the host
// would be pure overhead.
//
// The DLL carries its own copy of the C++ runtime, which keeps two things
// that it never gives back by itself and that a host loading and unloading
// the library repeatedly would lose with every unload: the emergency pool of
// its exception handling (some 73 KB of the process heap, taken when the
// module loads), and, from the first exception a thread throws, that
// thread's exception state with the TLS index that holds it
// (platform/win32/thread_variables.cpp). Both are handed back when the module
// is unloaded by FreeLibrary (`reserved` is null then; at process exit the
// system reclaims everything anyway, and other threads may have been stopped
// anywhere). Nothing of the library can throw after this point: no export may
// run during the unload, and the static objects' destructors do not throw.
#include <windows.h>

#include "platform/win32/thread_variables.h"

namespace __gnu_cxx {
// The C++ runtime's release of its emergency exception pool (libstdc++).
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the runtime's name
void __freeres() noexcept;
}  // namespace __gnu_cxx

// cppcheck-suppress constParameter ; the system's signature of a module entry
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    __gnu_cxx::__freeres();
    nDORVANE100::platform::releaseThreadVariables();
  }
  return TRUE;
}
