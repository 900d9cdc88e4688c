// Every export of the library, bound by name from a loaded module, as a host
// binds them. The reliability programs call the library only through this
// table, so a program that loads the module several times binds afresh after
// each load.
#pragma once

#include "dorvaneu.h"
#include "support/shared_library.h"

namespace dorvaneu_test {

struct LibraryExports {
  // Sets.
  decltype(&vexuInsertStringIntoSet) insertString = nullptr;
  decltype(&vexuInsertU32IntoSet) insertU32 = nullptr;
  decltype(&vexuRemoveStringFromSet) removeString = nullptr;
  decltype(&vexuRemoveU32FromSet) removeU32 = nullptr;
  decltype(&vexuStringExistsInSet) stringExists = nullptr;
  decltype(&vexuU32ExistsInSet) u32Exists = nullptr;
  decltype(&vexuDeleteSet) deleteSet = nullptr;
  decltype(&vexuCreateSet) createSet = nullptr;
  decltype(&vexuInsertStringsIntoSet) insertStrings = nullptr;
  decltype(&vexuGetStringsFromSet) getStrings = nullptr;
  decltype(&vexuGetU32sFromSet) getU32s = nullptr;
  // Hashes.
  decltype(&vexuCreateHash) createHash = nullptr;
  decltype(&vexuDeleteHash) deleteHash = nullptr;
  decltype(&vexuInsertItemIntoHash) insertItem = nullptr;
  decltype(&vexuInsertItemsIntoHash) insertItems = nullptr;
  decltype(&vexuGetItemFromHash) getItem = nullptr;
  decltype(&vexuGetItemsFromHash) getItems = nullptr;
  decltype(&vexuDeleteItemFromHash) deleteItem = nullptr;
  decltype(&vexuHashKeyExists) keyExists = nullptr;
  decltype(&vexuGetMapNames) getMapNames = nullptr;
  // Mutexes.
  decltype(&vexuMutexCreate) mutexCreate = nullptr;
  decltype(&vexuMutexAcquire) mutexAcquire = nullptr;
  decltype(&vexuMutexRelease) mutexRelease = nullptr;
  decltype(&vexuMutexDestroy) mutexDestroy = nullptr;
  // Trace.
  decltype(&vexuTrace) trace = nullptr;
  // Runtime binding.
  decltype(&SetZKRTModule) setModule = nullptr;
  decltype(&SetZKRTTLSIndex) setTlsIndex = nullptr;
  decltype(&SetZKRTModuleHook) moduleHook = nullptr;
  decltype(&SetZKRTTLSIndexHook) tlsIndexHook = nullptr;
};

// Binds all 29 exports of `library`; fails the running test (fatal) when one
// is missing.
LibraryExports bindLibraryExports(const SharedLibrary& library);

// The handle through which the host names a loaded module to SetZKRTModule:
// the HMODULE on Windows, the address of the module's ELF header on Linux.
void* moduleHandleForBinding(const SharedLibrary& module, const char* anyExport);

// A thread-local slot of the host's own, as SetZKRTTLSIndex takes it: a TLS
// index on Windows, a pthread key on Linux. Each thread sets its own value.
uint32_t newThreadSlot();
void setThreadSlotValue(uint32_t slot, void* value);
void freeThreadSlot(uint32_t slot);

}  // namespace dorvaneu_test
