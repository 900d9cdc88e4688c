// tHostItemCopy: the copy of an item that the item insertion takes before the
// registry's lock. Every byte the runtime string states is kept, and a small
// item is copied without any allocation. This program replaces the global
// allocation functions to count the allocations of the calling thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "convert/item_conversion.h"

namespace {

thread_local long tAllocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  ++tAllocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace nDORVANE100 {
namespace {

// A runtime string built by hand: its block (length, then the bytes) and the
// master pointer that the handle points to.
class HandMadeString {
 public:
  explicit HandMadeString(const std::string& bytes, int32_t statedLength)
      : block_(4 + bytes.size()) {
    std::memcpy(block_.data(), &statedLength, 4);
    if (!bytes.empty()) std::memcpy(block_.data() + 4, bytes.data(), bytes.size());
    master_ = block_.data();
  }
  explicit HandMadeString(const std::string& bytes)
      : HandMadeString(bytes, static_cast<int32_t>(bytes.size())) {}

  HostStringHandle handle() { return reinterpret_cast<HostStringHandle>(&master_); }
  void dropData() { master_ = nullptr; }
  // Overwrites the bytes, as the runtime program may once the call is over.
  void scribble() { std::memset(block_.data() + 4, 'z', block_.size() - 4); }

 private:
  std::vector<unsigned char> block_;
  void* master_ = nullptr;
};

// Bytes of the given length, NUL bytes among them, a NUL at the end too.
std::string itemOfLength(size_t length) {
  std::string item(length, '\0');
  for (size_t i = 0; i + 1 < length; ++i)
    item[i] = i % 7 == 3 ? '\0' : static_cast<char>('a' + i % 26);
  return item;
}

class ItemCopyLengths : public ::testing::TestWithParam<size_t> {};

TEST_P(ItemCopyLengths, KeepsEveryStatedByte) {
  const std::string item = itemOfLength(GetParam());
  HandMadeString string(item);
  const tHostItemCopy copy(string.handle());
  EXPECT_EQ(copy.view(), item);
}

TEST_P(ItemCopyLengths, CopyOutlivesChangesToTheRuntimeString) {
  const std::string item = itemOfLength(GetParam());
  HandMadeString string(item);
  const tHostItemCopy copy(string.handle());
  string.scribble();
  EXPECT_EQ(copy.view(), item);
}

INSTANTIATE_TEST_SUITE_P(ItemCopy, ItemCopyLengths,
                         ::testing::Values(0, 1, 64, tHostItemCopy::kInlineBytes - 1,
                                           tHostItemCopy::kInlineBytes,
                                           tHostItemCopy::kInlineBytes + 1, 5000));

TEST(ItemCopy, SmallItemsCostNoAllocation) {
  for (const size_t length : {size_t{1}, size_t{64}, tHostItemCopy::kInlineBytes}) {
    HandMadeString string(itemOfLength(length));
    const long before = tAllocations;
    const tHostItemCopy copy(string.handle());
    EXPECT_EQ(tAllocations, before) << "length " << length;
    EXPECT_EQ(copy.view().size(), length);
  }
  // The counter sees the allocations of this thread: a long item is copied
  // to the heap.
  HandMadeString longString(itemOfLength(tHostItemCopy::kInlineBytes + 1));
  const long before = tAllocations;
  const tHostItemCopy longCopy(longString.handle());
  EXPECT_GT(tAllocations, before);
}

TEST(ItemCopy, MissingDataGivesTheEmptyItem) {
  EXPECT_TRUE(tHostItemCopy(nullptr).view().empty());

  HandMadeString withoutData("abc");
  withoutData.dropData();
  EXPECT_TRUE(tHostItemCopy(withoutData.handle()).view().empty());

  HandMadeString negative("abc", -3);
  EXPECT_TRUE(tHostItemCopy(negative.handle()).view().empty());
}

}  // namespace
}  // namespace nDORVANE100
