#include "caller_handles.h"

#include <gtest/gtest.h>

#include "support/standin_runtime.h"

namespace dorvaneu_test {
namespace {

// What every reader establishes first: whether the handle is live and has
// data, and then the byte count of its block; -1 when the handle is null,
// not live or without data, or its block is shorter than `headerBytes`.
// Nothing is dereferenced before the stand-in has said the handle is live.
template <typename State>
int64_t readableBlockBytes(State& state, int64_t headerBytes) {
  StandinRuntime& runtime = StandinRuntime::instance();
  if (state.handle == nullptr || !runtime.isLive(state.handle)) return -1;
  state.live = true;
  state.hasData = *state.handle != nullptr;
  if (!state.hasData) return -1;
  const int64_t bytes = runtime.bytesOf(state.handle);
  // A block shorter than its header gives -1 with live and hasData already true. The reader then
  // leaves fitsBlock false, which expectWellFormed reports.
  return bytes < headerBytes ? -1 : bytes;
}

}  // namespace

// Backslash and quote are escaped as hex too, so a literal backslash in the data cannot be
// mistaken for the start of an escape.
std::string printableBytes(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  // Long items are shown by their start and size; comparisons are exact.
  constexpr size_t kShownBytes = 24;
  // Up to 48 bytes are shown whole. From 49 on, only the first 24 appear, followed by the full
  // size.
  const std::string shown = bytes.size() > 2 * kShownBytes ? bytes.substr(0, kShownBytes) : bytes;
  std::string text = "\"";
  for (const char c : shown) {
    // Where char is signed, a byte such as 0x8f is negative and its shifted value would index
    // before kDigits. As unsigned it gives 8 and 15, printed as \x8f.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\' && byte != '"') {
      text += c;
    } else {
      text += "\\x";
      text += kDigits[byte >> 4];
      text += kDigits[byte & 15];
    }
  }
  text += '"';
  if (shown.size() != bytes.size()) text += "... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

StringState readCallerString(HostStringHandle handle) {
  StringState state;
  state.handle = handle;
  const int64_t bytes = readableBlockBytes(state, 4);
  if (bytes < 0) return state;
  state.length = StandinRuntime::stringLength(handle);
  // The block holds a 4-byte length and then the bytes, so length 5 needs 9. The sum is made in 64
  // bits because a length near the int32_t maximum would overflow when 4 is added.
  state.fitsBlock = state.length >= 0 && 4 + static_cast<int64_t>(state.length) <= bytes;
  if (state.fitsBlock) state.bytes = StandinRuntime::stringBytes(handle);
  return state;
}

StringArrayState readCallerStringArray(HostStringArrayHandle handle) {
  StringArrayState state;
  state.handle = handle;
  const int64_t bytes = readableBlockBytes(state, 8);
  if (bytes < 0) return state;
  state.count = StandinRuntime::arrayCount(handle);
  // An 8-byte header comes before 8 bytes per element handle, so a count of 3 needs 32 bytes.
  state.fitsBlock = state.count >= 0 && 8 + 8 * static_cast<int64_t>(state.count) <= bytes;
  if (!state.fitsBlock) return state;
  for (int32_t i = 0; i < state.count; ++i) {
    // A null or dead element still gets an entry, so positions in the snapshot match those in the
    // runtime array.
    state.elements.push_back(readCallerString(StandinRuntime::element(handle, i)));
  }
  return state;
}

U32ArrayState readCallerU32Array(HostU32ArrayHandle handle) {
  U32ArrayState state;
  state.handle = handle;
  const int64_t bytes = readableBlockBytes(state, 4);
  if (bytes < 0) return state;
  state.count = StandinRuntime::u32Count(handle);
  // The count takes 4 bytes and each number 4 more: 3 numbers need 16.
  state.fitsBlock = state.count >= 0 && 4 + 4 * static_cast<int64_t>(state.count) <= bytes;
  if (state.fitsBlock) state.numbers = StandinRuntime::u32s(handle);
  return state;
}

void expectWellFormed(const StringState& string, const std::string& what) {
  if (string.handle == nullptr) return;
  EXPECT_TRUE(string.live) << what << ": the handle is not live";
  if (!string.live) return;
  if (string.hasData) {
    EXPECT_TRUE(string.fitsBlock) << what << ": length " << string.length;
  }
}

void expectWellFormed(const StringArrayState& array, const std::string& what) {
  if (array.handle == nullptr) return;
  EXPECT_TRUE(array.live) << what << ": the handle is not live";
  if (!array.live) return;
  if (!array.hasData) return;
  EXPECT_TRUE(array.fitsBlock) << what << ": count " << array.count;
  // When the count does not fit, the reader left elements empty, so this loop adds no further
  // failures.
  for (size_t i = 0; i < array.elements.size(); ++i) {
    expectWellFormed(array.elements[i], what + " element " + std::to_string(i));
  }
}

void expectWellFormed(const U32ArrayState& array, const std::string& what) {
  if (array.handle == nullptr) return;
  EXPECT_TRUE(array.live) << what << ": the handle is not live";
  if (!array.live) return;
  if (array.hasData) {
    EXPECT_TRUE(array.fitsBlock) << what << ": count " << array.count;
  }
}

// Clears the caller's handle through the reference, even when nothing was freed, so a second call
// does nothing.
void freeCallerString(HostStringHandle& handle) {
  StandinRuntime& runtime = StandinRuntime::instance();
  if (handle != nullptr && runtime.isLive(handle)) runtime.free(handle);
  handle = nullptr;
}

void freeCallerStringArray(HostStringArrayHandle& handle) {
  StandinRuntime& runtime = StandinRuntime::instance();
  if (handle != nullptr && runtime.isLive(handle)) {
    // Must come before the array is freed, because the element handles are stored in its block. If
    // the count does not fit, there are no elements to walk and only the array itself is freed.
    const StringArrayState state = readCallerStringArray(handle);
    for (const StringState& element : state.elements) {
      if (element.live) runtime.free(element.handle);
    }
    runtime.free(handle);
  }
  handle = nullptr;
}

void freeCallerU32Array(HostU32ArrayHandle& handle) {
  StandinRuntime& runtime = StandinRuntime::instance();
  if (handle != nullptr && runtime.isLive(handle)) runtime.free(handle);
  handle = nullptr;
}

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads must stay in the
// namespace of the state types.
void PrintTo(const StringState& state, std::ostream* out) {
  if (state.handle == nullptr) {
    *out << "null";
  } else if (!state.live) {
    *out << "not live";
  } else if (!state.hasData) {
    *out << "no data";
  } else if (!state.fitsBlock) {
    *out << "length " << state.length << " beyond its block";
  } else {
    *out << printableBytes(state.bytes);
  }
}

void PrintTo(const StringArrayState& state, std::ostream* out) {
  if (state.handle == nullptr || !state.live || !state.hasData || !state.fitsBlock) {
    *out << (state.handle == nullptr ? "null"
             : !state.live           ? "not live"
             : !state.hasData        ? "no data"
                                     : "count beyond its block");
    return;
  }
  *out << "[";
  for (const StringState& element : state.elements) {
    *out << ' ';
    // An element that could not be read prints its reason in place, as in [ "a" null ].
    PrintTo(element, out);
  }
  *out << " ]";
}

void PrintTo(const U32ArrayState& state, std::ostream* out) {
  if (state.handle == nullptr || !state.live || !state.hasData || !state.fitsBlock) {
    *out << (state.handle == nullptr ? "null"
             : !state.live           ? "not live"
             : !state.hasData        ? "no data"
                                     : "count beyond its block");
    return;
  }
  *out << "[";
  // The space goes before each number, so 1 and 2 print as [ 1 2 ] and an empty array as [ ].
  for (const uint32_t number : state.numbers) *out << ' ' << number;
  *out << " ]";
}

}  // namespace dorvaneu_test
