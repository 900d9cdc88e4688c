// A caller's runtime strings and arrays as the caller sees them after an
// export: read through the stand-in without trusting anything the block
// states (a handle that is not live is never dereferenced, and no length or
// count is followed past the block the runtime gave), so that a broken
// result fails a check instead of crashing the sweep.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "dorvaneu.h"

namespace dorvaneu_test {

struct StringState {
  HostStringHandle handle = nullptr;
  bool live = false;
  bool hasData = false;
  int32_t length = 0;
  bool fitsBlock = false;  // the stated length lies within the block
  std::string bytes;       // the stated bytes, when they fit

  bool operator==(const StringState&) const = default;
};

struct StringArrayState {
  HostStringArrayHandle handle = nullptr;
  bool live = false;
  bool hasData = false;
  int32_t count = 0;
  bool fitsBlock = false;  // the stated count of element handles lies within the block
  std::vector<StringState> elements;

  bool operator==(const StringArrayState&) const = default;
};

struct U32ArrayState {
  HostU32ArrayHandle handle = nullptr;
  bool live = false;
  bool hasData = false;
  int32_t count = 0;
  bool fitsBlock = false;
  std::vector<uint32_t> numbers;

  bool operator==(const U32ArrayState&) const = default;
};

StringState readCallerString(HostStringHandle handle);
StringArrayState readCallerStringArray(HostStringArrayHandle handle);
U32ArrayState readCallerU32Array(HostU32ArrayHandle handle);

// Well formed: null, or a live handle, either without data or with a
// length or count and (for arrays of strings) elements that lie within what
// the runtime gave; an element may be a null handle. Such handles the
// caller can read and free. Adds a failure naming `what` otherwise.
void expectWellFormed(const StringState& string, const std::string& what);
void expectWellFormed(const StringArrayState& array, const std::string& what);
void expectWellFormed(const U32ArrayState& array, const std::string& what);

// The caller frees what it holds: a live array with every live element.
// Handles that are not live are left alone (their checks failed already).
void freeCallerString(HostStringHandle& handle);
void freeCallerStringArray(HostStringArrayHandle& handle);
void freeCallerU32Array(HostU32ArrayHandle& handle);

void PrintTo(const StringState& state, std::ostream* out);
void PrintTo(const StringArrayState& state, std::ostream* out);
void PrintTo(const U32ArrayState& state, std::ostream* out);

// Byte strings with NULs and other unprintable bytes made visible.
std::string printableBytes(const std::string& bytes);

}  // namespace dorvaneu_test
