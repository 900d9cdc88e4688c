// The status record: where the library writes down a failure it detected in
// a conversion or a platform wrapper. A record is built fresh on the stack of
// whoever needs one and never crosses the exported interface.
//
// Rules that every user relies on:
//  - code 0 means nothing recorded, a negative code an error, a positive one a
//    warning;
//  - a recorded error is never overwritten; a warning gives way to an error;
//  - a record that declares a size below the full layout holds only `size`
//    and `code` as far as the library is concerned: nothing beyond `code` is
//    ever read or written in it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nDORVANE100 {

struct tStatus {
  // The size of the complete layout; the library's own records declare it.
  static constexpr uint32_t kFullSize = 208;
  static constexpr size_t kComponentBytes = 10;  // at most 9 characters + NUL
  static constexpr size_t kFileBytes = 101;      // at most 100 characters + NUL
  static constexpr size_t kExtensionWords = 10;

  uint32_t size = kFullSize;
  int32_t code = 0;
  char component[kComponentBytes] = {};
  char file[kFileBytes] = {};
  uint32_t line = 0;
  // Extension entries, ended by a zero word when fewer than ten. The library
  // never adds an entry: it clears the first word when it records a code and
  // copies the list when it merges.
  uint64_t extension[kExtensionWords] = {};

  bool holdsError() const { return code < 0; }
};

static_assert(sizeof(tStatus) == 208);
static_assert(offsetof(tStatus, size) == 0);
static_assert(offsetof(tStatus, code) == 4);
static_assert(offsetof(tStatus, component) == 8);
static_assert(offsetof(tStatus, file) == 18);
static_assert(offsetof(tStatus, line) == 120);
static_assert(offsetof(tStatus, extension) == 128);

// The component name the library writes into every record it fills.
inline constexpr char kComponentName[] = "dorvaneu";

// The codes the library records.
inline constexpr int32_t kStatusRuntimeRefused =
    -50352;  // runtime refused memory, or a count >= 2^31
inline constexpr int32_t kStatusNoMemory = -52000;
inline constexpr int32_t kStatusInvalidParameter = -52005;
inline constexpr int32_t kStatusTimeout = -52007;
inline constexpr int32_t kStatusSystemFailure = -52008;
inline constexpr int32_t kStatusWaitFailed = -52015;

// Stores `code` with its details into `target` if the target takes it (see
// the rules above). Null texts count as empty. Returns whether it was taken.
bool record(tStatus& target, int32_t code, const char* component, const char* file, uint32_t line);

// Records the library's own code: component "dorvaneu".
inline bool recordCode(tStatus& target, int32_t code, const char* file, uint32_t line) {
  return record(target, code, kComponentName, file, line);
}

// Records `source`'s code and details into `target`, and on success copies
// the extension list when both records are full-size. A source holding 0
// never changes the target.
bool merge(tStatus& target, const tStatus& source);

}  // namespace nDORVANE100
