// Conversions between the runtime's strings and arrays (handles, see
// convert/handle_layout.h) and the library's own strings and lists.
//
// Rules shared by all five:
//  - a status record that already holds an error (negative code) makes a
//    conversion return at once, changing nothing, not even its output;
//  - failures are reported only by recording a code in the status record,
//    and the first error recorded stays;
//  - a null handle and a handle without data read as empty; a negative
//    length or count reads as 0;
//  - they take no lock and call the runtime: never call them with a
//    registry lock held.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dorvaneu.h"
#include "frame/status.h"

namespace nDORVANE100 {

// `out` gets the runtime string's bytes, less one trailing NUL. Records
// nothing. `variable` is never null.
void ReadHostString(const HostStringHandle* variable, std::string& out, tStatus& status);

// The runtime string gets `in`'s bytes, less one trailing NUL; a new handle
// is stored into `*variable` if it held null. `variable` is never null.
void WriteHostString(std::string_view in, HostStringHandle* variable, tStatus& status);

// `out` gets one string per element, in order; a null `variable`, a null
// handle or a handle without data give an empty list. Records nothing.
void ReadHostStringArray(const HostStringArrayHandle* variable, std::vector<std::string>& out,
                         tStatus& status);

// Frees the array `*variable` holds, with every element, and stores a new
// array holding one element per string of `in`, in order. A null `variable`
// changes nothing and records a failure; a list too long for the count
// field leaves the caller's array as it was and records a failure.
void WriteHostStringArray(const std::vector<std::string>& in, HostStringArrayHandle* variable,
                          tStatus& status);

// The array of unsigned 32-bit numbers in `*variable` gets `in`, in order; it
// is allocated when `*variable` holds null and resized otherwise. A null
// `variable` changes nothing and records a failure.
void WriteHostU32Array(const std::vector<uint32_t>& in, HostU32ArrayHandle* variable,
                       tStatus& status);

}  // namespace nDORVANE100
