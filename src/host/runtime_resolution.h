// Resolving a runtime function for the calling thread: what every forwarding
// entry does before it passes its call on.
#pragma once

#include "host/function_records.h"

namespace nDORVANE100 {

// The address of the record's function in the runtime module that serves
// the calling thread; never null. When there is no runtime module, when every
// slot of the record serves another module that is still loaded, or when the
// module does not export the name, the process ends (exit code 1) after a
// message that says which of the three it was.
void* resolveRuntimeFunction(tFunctionRecord& record) noexcept;

// The three messages, for a record's name (`buffer` of at least
// kFatalMessageRoom bytes receives the text).
inline constexpr unsigned kFatalMessageRoom = 256;
const char* noRuntimeMessage() noexcept;
const char* noFreeSlotMessage(const char* name, char* buffer) noexcept;
const char* missingExportMessage(const char* name, char* buffer) noexcept;

}  // namespace nDORVANE100
