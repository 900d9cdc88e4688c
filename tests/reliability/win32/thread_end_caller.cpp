// A module of the test's own that calls into the library from its own
// thread-end notification, as a host's module might: each thread that ends
// while the module is armed makes the call it was armed with, on that
// thread, from DllMain's DLL_THREAD_DETACH. Win32 code only.
#include <windows.h>

#include <atomic>
#include <cstdint>

namespace {

using tCall = void (*)(void*);
std::atomic<tCall> gCall{nullptr};
std::atomic<void*> gContext{nullptr};
std::atomic<int64_t> gCalls{0};

}  // namespace

extern "C" {

// Arms the module with `call(context)`, or disarms it with a null call.
__declspec(dllexport) void threadEndCallerArm(tCall call, void* context) {
  gContext.store(context);
  gCall.store(call);
}

// The calls made so far.
__declspec(dllexport) int64_t threadEndCallerCalls() { return gCalls.load(); }

BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_THREAD_DETACH) {
    if (const tCall call = gCall.load()) {
      call(gContext.load());
      gCalls.fetch_add(1);
    }
  }
  return TRUE;
}

}  // extern "C"
