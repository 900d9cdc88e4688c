/*
 * Installs a creation hook that answers one stored error number, and lists the numbers tests force
 * along with the code and line each should leave. Instances share that number and the hook, so
 * their lifetimes must not overlap: the first destructor ends the forcing for both.
 */
#include "forced_creation_failure.h"

#include <cerrno>

#include "platform/semaphore.h"

namespace dorvaneu_test {
namespace {

uint32_t gForcedError = 0;
uint32_t forcedError() { return gForcedError; }

}  // namespace

ForcedCreationFailure::ForcedCreationFailure(uint32_t systemError) {
  // Stored before the hook goes in, so that its first call already sees the number.
  gForcedError = systemError;
  nDORVANE100::platform::setSemaphoreCreationHook(&forcedError);
}

ForcedCreationFailure::~ForcedCreationFailure() {
  nDORVANE100::platform::setSemaphoreCreationHook(nullptr);
  gForcedError = 0;
}

const CreationErrorCase kCreationErrorCases[] = {
#ifdef _WIN32
    {"invalid_handle", 6, -52005, 30},    {"invalid_parameter", 87, -52005, 30},
    {"not_enough_memory", 8, -52000, 34}, {"out_of_memory", 14, -52000, 34},
    {"access_denied", 5, -52008, 37},     {"no_system_resources", 1450, -52008, 37},
#else
    {"invalid_argument", EINVAL, -52005, 30},
    {"no_memory", ENOMEM, -52000, 34},
    {"no_resources_other_than_memory", EAGAIN, -52008, 37},
    {"not_permitted", EPERM, -52008, 37},
#endif
};
const size_t kCreationErrorCaseCount = sizeof(kCreationErrorCases) / sizeof(kCreationErrorCases[0]);

}  // namespace dorvaneu_test
