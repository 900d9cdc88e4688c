// The exchange of a name for a create export on runtime data: the caller's
// runtime string gives the name (empty asks the registry to generate one),
// and when the registry created something, the final name goes back into
// that same string. A caller whose name is taken gets its string back
// untouched, even when a name was generated for the attempt.
#pragma once

#include <string>

#include "convert/nZKConvert.h"
#include "frame/status.h"

namespace nDORVANE100 {

// `create` is the registry operation: bool(std::string& name). Runs outside
// every registry lock; the conversions' status records are dropped.
template <typename tCreate>
bool createUnderRuntimeName(HostStringHandle name, tCreate&& create) {
  std::string text;
  tStatus readStatus;
  ReadHostString(&name, text, readStatus);
  if (!create(text)) return false;
  // A null handle has no string to receive the name: writing would make a
  // handle nobody owns.
  if (name != nullptr) {
    tStatus writeStatus;
    WriteHostString(text, &name, writeStatus);
  }
  return true;
}

}  // namespace nDORVANE100
