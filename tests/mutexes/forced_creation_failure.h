// Makes every semaphore created while an instance lives fail with one system
// error number, through the platform layer's creation hook.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dorvaneu_test {

class ForcedCreationFailure {
 public:
  explicit ForcedCreationFailure(uint32_t systemError);
  ~ForcedCreationFailure();
  ForcedCreationFailure(const ForcedCreationFailure&) = delete;
  ForcedCreationFailure& operator=(const ForcedCreationFailure&) = delete;
};

// System error numbers of each creation failure class, as the platform
// reports them (Win32 error codes on Windows, errno values elsewhere).
struct CreationErrorCase {
  const char* label;
  uint32_t systemError;
  int32_t expectedCode;
  uint32_t expectedLine;
};
extern const CreationErrorCase kCreationErrorCases[];
extern const size_t kCreationErrorCaseCount;

}  // namespace dorvaneu_test
