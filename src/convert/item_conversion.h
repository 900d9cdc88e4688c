// Hash items in runtime form. Unlike names and keys, an item is opaque: it
// is read with exactly the number of bytes its runtime string states and
// written back byte for byte, a trailing NUL included. These conversions
// take no status record; a refusal of the runtime shows only in what the
// caller's handles hold afterwards (see each operation).
//
// Like every conversion they call the runtime, so they are never called
// while a registry lock is held.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dorvaneu.h"

namespace nDORVANE100 {

// The item held by a runtime string: all `length` bytes. A null handle, a
// handle without data or a length of 0 or less gives the empty item.
void ReadHostItem(HostStringHandle string, std::string& item);

// A copy of the item a runtime string holds, taken before a registry lock is
// entered (the lock never covers a read of runtime memory). Items of up to
// kInlineBytes are copied into the object itself, so that passing a small
// item, the common case, costs no allocation; longer ones go to the heap.
// The rules of ReadHostItem apply to what is copied.
class tHostItemCopy {
 public:
  static constexpr size_t kInlineBytes = 256;

  explicit tHostItemCopy(HostStringHandle string);
  tHostItemCopy(const tHostItemCopy&) = delete;
  tHostItemCopy& operator=(const tHostItemCopy&) = delete;

  std::string_view view() const { return copied; }

 private:
  char inlineCopy[kInlineBytes];
  std::string heapCopy;     // used only for an item longer than kInlineBytes
  std::string_view copied;  // into inlineCopy or heapCopy
};

// Makes the caller's runtime string hold exactly `item` (length 0 for the
// empty item), resizing it in place; the handle itself is never replaced,
// so a null handle receives nothing. Answers whether the item was written:
// false when the runtime refused the resize, and the string is then as the
// runtime left it.
bool WriteHostItem(std::string_view item, HostStringHandle string);

// One item per element of the runtime array, in order; a null element gives
// the empty item. A null pointer, a null handle or an array without data
// (or with a count of 0 or less) gives the empty list.
void ReadHostItemArray(const HostStringArrayHandle* variable, std::vector<std::string>& items);

// Replaces the caller's array: releases the array the variable holds with all
// its element handles, then stores a new array of one runtime string per item.
// A null pointer changes nothing. What the caller holds when the runtime runs
// out of memory:
//  - no new array: the variable holds null;
//  - an element handle refused: the array keeps its count, the elements made
//    so far carry their items and every later element is a null handle;
//  - an element's resize refused: that element is a string of length 0.
// A list too long for the 32-bit count leaves the caller's array unchanged.
void WriteHostItemArray(const std::vector<std::string>& items, HostStringArrayHandle* variable);

}  // namespace nDORVANE100
