// Win32 module entry of dorvaneu.dll; Win32 code only.
//
// The C runtime's startup code builds the static objects (frame/
// static_objects.cpp) before it calls this function for process attach, and
// destroys them after it returns for process detach. The entry point itself
// only switches off thread notifications: the library keeps no per-thread
// state, so attach and detach calls for every thread of the host would be
// pure overhead.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
  return TRUE;
}
