#include "frame/status.h"

#include <cstring>

namespace nDORVANE100 {
namespace {

// Copies `text` byte by byte into a field of `fieldBytes`, stopping at its
// NUL, zero-fills the rest and forces the last byte to NUL.
void copyField(char* field, size_t fieldBytes, const char* text) {
  size_t i = 0;
  if (text != nullptr) {
    for (; i < fieldBytes && text[i] != '\0'; ++i) field[i] = text[i];
  }
  for (; i < fieldBytes; ++i) field[i] = '\0';
  field[fieldBytes - 1] = '\0';
}

bool takesCode(int32_t current, int32_t incoming) {
  if (current == 0) return incoming != 0;
  return current > 0 && incoming < 0;  // a warning gives way to an error
}

}  // namespace

bool record(tStatus& target, int32_t code, const char* component, const char* file, uint32_t line) {
  if (!takesCode(target.code, code)) return false;
  target.code = code;
  if (target.size < tStatus::kFullSize) return true;  // nothing beyond `code` exists

  copyField(target.component, tStatus::kComponentBytes, component);
  copyField(target.file, tStatus::kFileBytes, file);

  // A path longer than the field keeps its head and its tail: the first 49
  // characters, "..", the last 49 characters.
  constexpr size_t kMaxChars = tStatus::kFileBytes - 1;  // 100
  constexpr size_t kHead = 49;
  constexpr size_t kTail = kMaxChars - kHead - 2;  // 49
  const size_t fileLength = file != nullptr ? std::strlen(file) : 0;
  if (fileLength > kMaxChars) {
    target.file[kHead] = '.';
    target.file[kHead + 1] = '.';
    std::memcpy(target.file + kHead + 2, file + fileLength - kTail, kTail);
    target.file[kMaxChars] = '\0';
  }

  target.line = line;
  target.extension[0] = 0;
  return true;
}

bool merge(tStatus& target, const tStatus& source) {
  const bool sourceHasDetails = source.size >= tStatus::kFullSize;
  const bool taken = sourceHasDetails
                         ? record(target, source.code, source.component, source.file, source.line)
                         : record(target, source.code, "", "", 0);
  if (!taken) return false;
  if (sourceHasDetails && target.size >= tStatus::kFullSize) {
    for (size_t i = 0; i < tStatus::kExtensionWords; ++i) {
      target.extension[i] = source.extension[i];
      if (source.extension[i] == 0) break;
    }
  }
  return true;
}

}  // namespace nDORVANE100
