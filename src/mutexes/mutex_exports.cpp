// The four mutex exports: each reads its name, calls one registry operation
// and answers 1 or 0.
#include "dorvaneu.h"
#include "frame/export_boundary.h"
#include "mutexes/mutex_registry.h"

using nDORVANE100::answerYesNo;
using nDORVANE100::gMutexRegistry;
using nDORVANE100::textArgument;

extern "C" {

DORVANEU_EXPORT int32_t vexuMutexCreate(const char* name) {
  if (name == nullptr) return 0;
  return answerYesNo([&] { return gMutexRegistry.createMutex(textArgument(name)); });
}

DORVANEU_EXPORT int32_t vexuMutexAcquire(const char* name, uint32_t timeoutMilliseconds) {
  if (name == nullptr) return 0;
  return answerYesNo(
      [&] { return gMutexRegistry.acquireMutex(textArgument(name), timeoutMilliseconds); });
}

DORVANEU_EXPORT int32_t vexuMutexRelease(const char* name) {
  if (name == nullptr) return 0;
  return answerYesNo([&] { return gMutexRegistry.releaseMutex(textArgument(name)); });
}

DORVANEU_EXPORT int32_t vexuMutexDestroy(const char* name) {
  if (name == nullptr) return 0;
  return answerYesNo([&] { return gMutexRegistry.destroyMutex(textArgument(name)); });
}

}  // extern "C"
