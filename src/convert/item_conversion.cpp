#include "convert/item_conversion.h"

#include <cstdint>
#include <cstring>

#include "convert/handle_layout.h"
#include "convert/nZKInternalUtils.h"
#include "host/runtime_interface.h"

namespace nDORVANE100 {
namespace {

// Gives the runtime string held in `*variable` room for `item` and fills it.
// The runtime may move the block when it resizes it: it is reached through
// the handle only afterwards. `*variable` is never null.
bool fillString(std::string_view item, HostStringHandle* variable) {
  if (ZkResizeArray(kZkTypeBytes, 1, reinterpret_cast<ZkHandle*>(variable),
                    static_cast<int64_t>(item.size())) != 0) {
    return false;
  }
  HostStringBlock* block = blockOf(*variable);
  if (block == nullptr) return false;
  if (!item.empty()) ZkCopyBytes(item.data(), stringBytes(block), item.size());
  block->length = static_cast<int32_t>(item.size());
  return true;
}

// All the bytes the runtime string states; empty for a null handle, a handle
// without data and a length of 0 or less. Valid until the next runtime call.
std::string_view heldItem(HostStringHandle string) {
  HostStringBlock* block = blockOf(string);
  const size_t length = block == nullptr ? 0 : statedCount(block->length);
  if (length == 0) return {};
  return std::string_view(reinterpret_cast<const char*>(stringBytes(block)), length);
}

}  // namespace

void ReadHostItem(HostStringHandle string, std::string& item) { item.assign(heldItem(string)); }

tHostItemCopy::tHostItemCopy(HostStringHandle string) {
  const std::string_view held = heldItem(string);
  if (held.size() <= kInlineBytes) {
    if (!held.empty()) std::memcpy(inlineCopy, held.data(), held.size());
    copied = std::string_view(inlineCopy, held.size());
  } else {
    heapCopy.assign(held);
    copied = heapCopy;
  }
}

bool WriteHostItem(std::string_view item, HostStringHandle string) {
  // The runtime would give a null handle a new block that the caller could
  // never see: only an existing handle receives the item.
  if (string == nullptr || item.size() > kLargestHostCount) return false;
  return fillString(item, &string);
}

void ReadHostItemArray(const HostStringArrayHandle* variable, std::vector<std::string>& items) {
  items.clear();
  ReadHostStringArrayElements(
      variable, items,
      [](const HostStringHandle* element, std::string& item) { ReadHostItem(*element, item); });
}

void WriteHostItemArray(const std::vector<std::string>& items, HostStringArrayHandle* variable) {
  if (variable == nullptr || items.size() > kLargestHostCount) return;
  // The caller's old array goes first, with its elements, exactly as for an
  // array of strings. The new one has its count set and one fresh element
  // (a string of length 0) per item, up to the first element the runtime
  // refused; the elements made so far still get their items, and the slots
  // after them stay null handles, so element i still pairs with key i. A
  // refused resize leaves its element a string of length 0 and the writing
  // goes on.
  RebuildAndWriteHostStringArray(variable, items.size(), tRefusedRebuild::kWriteElementsMade,
                                 [&items](size_t i, HostStringHandle& element) {
                                   if (!items[i].empty()) fillString(items[i], &element);
                                   return true;
                                 });
}

}  // namespace nDORVANE100
