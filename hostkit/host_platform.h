// Host-side platform layer: what a program that loads dorvaneu needs from the
// system, the way the runtime itself would do it. Tests, fuzzers, benchmarks
// and the example host share it; it knows nothing of GoogleTest.
//
// Modules are reached two ways. A loaded module (`loadModule`) is the
// loader's own handle, used to look up symbols and to unload. The library
// names modules differently (SetZKRTModule, the thread-local slot): by the
// address at which the module's image starts, its base. On Windows the two
// are the same HMODULE; on Linux the dlopen handle is not an address at all,
// and the base is the start of the module's first mapped segment, which
// dladdr reports (dli_fbase) for any address inside the module.
//
// The build picks one half: win32/host_platform.cpp or linux/host_platform.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace dorvaneu_hostkit {

// The platform's file name of a module built as `baseName`
// ("zkrt" -> zkrt.dll on Windows, libzkrt.so on Linux).
std::string moduleFileName(const std::string& baseName);

// The folder of the running program, with a trailing separator.
std::string programFolder();

// Loads the module at `path` and answers the loader's handle; null when it
// cannot, with `error` saying why.
void* loadModule(const std::string& path, std::string& error);
// Gives back the reference `loadModule` took.
void unloadModule(void* module);
// The address of the export `name` of a loaded module, or null.
void* moduleSymbol(void* module, const char* name);
// The base, as the library names modules, of the loaded module that exports
// `anyExport`; null when it cannot be told.
void* moduleBase(void* module, const char* anyExport);

// The first and one past the last address of the image of the module that
// holds `inside`; false when no loaded module holds it.
bool moduleImageRange(const void* inside, const void*& begin, const void*& end);

// Whether a module of this file name (no folder; one from the program's
// folder) is still mapped into the process, asked without loading it.
bool isModuleMapped(const std::string& fileName);

// A thread-local slot of the host's own, as SetZKRTTLSIndex takes it: a TLS
// index on Windows, a pthread key on Linux. Each thread sets its own value.
inline constexpr uint32_t kNoThreadSlot = 0xFFFFFFFFu;  // also TLS_OUT_OF_INDEXES
// A new slot, or kNoThreadSlot when none can be had.
uint32_t createThreadSlot();
void setThreadSlot(uint32_t slot, void* value);
void deleteThreadSlot(uint32_t slot);

// The identifier of the running process.
int64_t currentProcessId();

}  // namespace dorvaneu_hostkit
