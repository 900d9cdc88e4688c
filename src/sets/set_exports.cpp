// The seven plain set exports: each copies nothing it does not need, calls
// one registry operation and answers. Text arguments end at their first NUL;
// a null text makes the export do nothing (and answer 0).
#include "dorvaneu.h"
#include "frame/export_boundary.h"
#include "sets/set_registry.h"
#include "sets/u32_text.h"

using nDORVANE100::answerYesNo;
using nDORVANE100::gSetRegistry;
using nDORVANE100::runExport;
using nDORVANE100::textArgument;
using nDORVANE100::tU32Text;

extern "C" {

DORVANEU_EXPORT void vexuInsertStringIntoSet(const char* setName, const char* string) {
  if (setName == nullptr || string == nullptr) return;
  // A missing set is created by this insertion, so vexuCreateSet need not come first; a string
  // already present changes nothing.
  runExport([&] { gSetRegistry.insertString(textArgument(setName), textArgument(string)); });
}

DORVANEU_EXPORT void vexuInsertU32IntoSet(const char* setName, uint32_t number) {
  if (setName == nullptr) return;
  // Declared outside the lambda because view() points into this object's own digits, which must
  // outlive the registry call. The number 7 becomes the same element as the string "7".
  const tU32Text text(number);
  runExport([&] { gSetRegistry.insertString(textArgument(setName), text.view()); });
}

DORVANEU_EXPORT void vexuRemoveStringFromSet(const char* setName, const char* string) {
  if (setName == nullptr || string == nullptr) return;
  // Removing the last string leaves an empty set behind, so creating a set of that name is still
  // refused until vexuDeleteSet.
  runExport([&] { gSetRegistry.removeString(textArgument(setName), textArgument(string)); });
}

DORVANEU_EXPORT void vexuRemoveU32FromSet(const char* setName, uint32_t number) {
  if (setName == nullptr) return;
  const tU32Text text(number);
  // Matches the exact text only: 7 removes "7" but leaves "007".
  runExport([&] { gSetRegistry.removeString(textArgument(setName), text.view()); });
}

DORVANEU_EXPORT int32_t vexuStringExistsInSet(const char* setName, const char* string) {
  if (setName == nullptr || string == nullptr) return 0;
  // A missing set and a missing string give the same answer; asking creates nothing.
  return answerYesNo(
      [&] { return gSetRegistry.stringExists(textArgument(setName), textArgument(string)); });
}

DORVANEU_EXPORT int32_t vexuU32ExistsInSet(const char* setName, uint32_t number) {
  if (setName == nullptr) return 0;
  const tU32Text text(number);
  // Compares text, not value: a stored "007" is not found as 7, although vexuGetU32sFromSet reads
  // it as 7.
  return answerYesNo([&] { return gSetRegistry.stringExists(textArgument(setName), text.view()); });
}

DORVANEU_EXPORT void vexuDeleteSet(const char* setName) {
  if (setName == nullptr) return;
  runExport([&] { gSetRegistry.deleteSet(textArgument(setName)); });
}

}  // extern "C"
