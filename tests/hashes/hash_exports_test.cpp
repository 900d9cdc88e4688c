// The nine hash exports against the strict stand-in runtime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hash_exports_fixture.h"

namespace dorvaneu_test {
namespace {

using namespace std::string_literals;
using Strings = std::vector<std::string>;

// ---- Items byte for byte -------------------------------------------------

struct ItemCase {
  // Becomes the last part of the test name, so it must be unique within the table and use only
  // letters, digits and underscores, as googletest requires.
  const char* label;
  std::string item;
};

// The s suffix takes the length from the literal, so embedded NULs survive: "a\0b"s has 3 bytes,
// while a plain "a\0b" converted to std::string would stop after "a". The long item has 1000 + 1 +
// 999 = 2000 bytes, with its NUL in the middle.
const ItemCase kItems[] = {
    {"nul_in_the_middle", "a\0b"s},
    {"trailing_nul", "abc\0"s},
    {"only_nuls", "\0\0"s},
    {"single_nul", "\0"s},
    {"high_bytes", "\xff\x80\x00\x7f"s},
    {"empty", ""},
    {"long", std::string(1000, 'x') + "\0"s + std::string(999, 'y')},
};

class ItemRoundTrip : public HashExportTest, public ::testing::WithParamInterface<ItemCase> {};

// The input handle is freed before anything is read back, so the test passes only if the export
// copied the bytes instead of keeping the handle.
TEST_P(ItemRoundTrip, SinglePathKeepsEveryByte) {
  const std::string& item = GetParam().item;
  HostStringHandle in = runtime.newString(item);
  api.insertItem("h", "k", in);
  runtime.free(in);
  EXPECT_EQ(api.keyExists("h", "k"), 1);
  EXPECT_EQ(itemOf("h", "k"), item);
}

// The item sits between two short neighbours, so a wrong length or a shifted position would also
// show up in "1" or "3". The keys are already in byte order, which is the order the snapshot
// returns them in.
TEST_P(ItemRoundTrip, BatchPathKeepsEveryByte) {
  const std::string& item = GetParam().item;
  insertBatch("h", {"before", "k", "next"}, {"1", item, "3"});
  Strings keys;
  Strings items;
  itemsOf("h", keys, items);
  EXPECT_EQ(keys, (Strings{"before", "k", "next"}));
  EXPECT_EQ(items, (Strings{"1", item, "3"}));
  EXPECT_EQ(itemOf("h", "k"), item);
}

// The generator appends the label to the test name, giving for example
// HashExports/ItemRoundTrip.BatchPathKeepsEveryByte/empty.
INSTANTIATE_TEST_SUITE_P(HashExports, ItemRoundTrip, ::testing::ValuesIn(kItems),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(HashExportTest, TrailingNulIsKeptInItemsButDroppedFromKeys) {
  insertBatch("h", {"k\0"s, "m\0\0"s}, {"v\0"s, "w\0\0"s});
  EXPECT_EQ(api.keyExists("h", "k"), 1);
  // Only one trailing NUL goes: "m\0\0" is stored as the key "m\0", which
  // no text argument can name.
  EXPECT_EQ(api.keyExists("h", "m"), 0);
  Strings keys;
  Strings items;
  itemsOf("h", keys, items);
  // Written back as text, the stored "m\0" loses its trailing NUL in turn.
  EXPECT_EQ(keys, (Strings{"k", "m"}));
  // Items travel with their length and lose nothing: they come back as 2 and 3 bytes, although the
  // keys beside them were shortened.
  EXPECT_EQ(items, (Strings{"v\0"s, "w\0\0"s}));
  EXPECT_EQ(itemOf("h", "k"), "v\0"s);
}

// Covers two kinds of absent input: no handle at all, and a handle that has no data block. Both
// must store a present but empty item, which is why keyExists is asked as well; itemOf also
// expects the answer 1 and replaces its stale text with nothing.
TEST_F(HashExportTest, NullOrDatalessItemHandleStoresTheEmptyItem) {
  api.insertItem("h", "null", nullptr);
  void** dataless = runtime.newHandleWithoutData();
  api.insertItem("h", "dataless", reinterpret_cast<HostStringHandle>(dataless));
  runtime.free(dataless);
  EXPECT_EQ(api.keyExists("h", "null"), 1);
  EXPECT_EQ(api.keyExists("h", "dataless"), 1);
  EXPECT_EQ(itemOf("h", "null"), "");
  EXPECT_EQ(itemOf("h", "dataless"), "");
}

// The second item is shorter than the first, so bytes left over from the old item would show up
// after "2nd".
TEST_F(HashExportTest, InsertReplacesTheItem) {
  HostStringHandle first = runtime.newString("first, and longer");
  HostStringHandle second = runtime.newString("2nd");
  api.insertItem("h", "k", first);
  api.insertItem("h", "k", second);
  runtime.free(first);
  runtime.free(second);
  EXPECT_EQ(itemOf("h", "k"), "2nd");
}

// ---- Batches and snapshots -----------------------------------------------

TEST_F(HashExportTest, SnapshotPairsKeysAndItemsByPositionInKeyOrder) {
  // "b" goes in before "a", so the expected result tells key order apart from insertion order.
  // Each item must move together with its key.
  insertBatch("h", {"b"}, {"2"});
  insertBatch("h", {"a"}, {"1"});
  Strings keys;
  Strings items;
  itemsOf("h", keys, items);
  EXPECT_EQ(keys, (Strings{"a", "b"}));
  EXPECT_EQ(items, (Strings{"1", "2"}));
}

// One batch and the snapshot it must produce. The input vectors may differ in length; the expected
// ones have equal length and list the keys in ascending order.
struct BatchCase {
  const char* label;
  Strings keys;
  Strings items;
  Strings expectedKeys;
  Strings expectedItems;
};

class BatchPairing : public HashExportTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchPairing, StoresThePairsOfEqualPositions) {
  const BatchCase& c = GetParam();
  insertBatch("h", c.keys, c.items);
  Strings keys;
  Strings items;
  itemsOf("h", keys, items);
  EXPECT_EQ(keys, c.expectedKeys);
  EXPECT_EQ(items, c.expectedItems);
  // Needed for the empty batch: getItems also delivers two empty arrays for a hash that does not
  // exist, so only the listing proves that the hash was created.
  EXPECT_EQ(mapNames(), Strings{"h"});
}

// Pairs stop at the shorter array: three keys with two items store k1=x and k2=y. A repeated key
// is overwritten from left to right, so a=x followed by a=y leaves the single pair a=y.
INSTANTIATE_TEST_SUITE_P(
    HashExports, BatchPairing,
    ::testing::Values(
        BatchCase{"surplus_keys", {"k1", "k2", "k3"}, {"x", "y"}, {"k1", "k2"}, {"x", "y"}},
        BatchCase{"surplus_items", {"k1", "k2"}, {"x", "y", "z"}, {"k1", "k2"}, {"x", "y"}},
        BatchCase{"repeated_key_keeps_its_last_item", {"a", "a"}, {"x", "y"}, {"a"}, {"y"}},
        BatchCase{"empty_arrays_create_an_empty_hash", {}, {}, {}, {}},
        BatchCase{"empty_item_is_present", {"e", "f"}, {"", "F"}, {"e", "f"}, {"", "F"}}),
    [](const auto& info) { return std::string(info.param.label); });

// Looks the keys up directly. Had k3 been stored with an empty item in place of the missing one,
// keyExists would answer 1.
TEST_F(HashExportTest, SurplusKeyIsNotStored) {
  insertBatch("h", {"k1", "k2", "k3"}, {"x", "y"});
  EXPECT_EQ(api.keyExists("h", "k2"), 1);
  EXPECT_EQ(api.keyExists("h", "k3"), 0);
}

// Missing arrays read as empty ones: the hash is created without pairs.
struct MissingArrayCase {
  const char* label;
  // The pointer flags pass null in place of the variable's address; the handle flags pass the
  // address of a variable that holds null. The export has to accept both forms.
  bool nullKeyPointer;
  bool nullKeyHandle;
  bool nullItemPointer;
  bool nullItemHandle;
};

class BatchWithMissingArray : public HashExportTest,
                              public ::testing::WithParamInterface<MissingArrayCase> {};

TEST_P(BatchWithMissingArray, CreatesAnEmptyHash) {
  const MissingArrayCase& c = GetParam();
  // When only the pointer is to be null, the array is still built but not passed on. ArrayVariable
  // owns it and frees it at the end of the test, so the leak check stays valid.
  ArrayVariable keys(c.nullKeyHandle ? nullptr : runtime.newStringArray({"k1", "k2"}));
  ArrayVariable items(c.nullItemHandle ? nullptr : runtime.newStringArray({"x", "y"}));
  api.insertItems("h", c.nullKeyPointer ? nullptr : &keys.handle,
                  c.nullItemPointer ? nullptr : &items.handle);
  EXPECT_EQ(mapNames(), Strings{"h"});
  Strings storedKeys;
  Strings storedItems;
  itemsOf("h", storedKeys, storedItems);
  // The array that was supplied may hold two elements, yet nothing is stored, because an element
  // without a partner makes no pair.
  EXPECT_TRUE(storedKeys.empty());
  EXPECT_TRUE(storedItems.empty());
}

INSTANTIATE_TEST_SUITE_P(
    HashExports, BatchWithMissingArray,
    ::testing::Values(MissingArrayCase{"null_item_handle", false, false, false, true},
                      MissingArrayCase{"null_item_pointer", false, false, true, false},
                      MissingArrayCase{"null_key_handle", false, true, false, false},
                      MissingArrayCase{"null_key_pointer", true, false, false, false},
                      MissingArrayCase{"both_null", true, false, true, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HashExportTest, MissingHashGivesTwoFreshArraysOfCountZero) {
  ArrayVariable keys(runtime.newStringArray({"old key"}));
  ArrayVariable items(runtime.newStringArray({"old item", "another"}));
  // The call overwrites both variables, so the old handles are remembered here to check afterwards
  // that they were released.
  const HostStringArrayHandle oldKeys = keys.handle;
  const HostStringArrayHandle oldItems = items.handle;
  api.getItems("missing", &keys.handle, &items.handle);
  // The old arrays and their elements were released: only the new ones live.
  EXPECT_FALSE(runtime.isLive(oldKeys));
  EXPECT_FALSE(runtime.isLive(oldItems));
  ASSERT_TRUE(runtime.isLive(keys.handle));
  ASSERT_TRUE(runtime.isLive(items.handle));
  EXPECT_EQ(runtime.arrayCount(keys.handle), 0);
  EXPECT_EQ(runtime.arrayCount(items.handle), 0);
  // An array without elements still has a block: the 8 bytes that come before the first element.
  EXPECT_EQ(runtime.bytesOf(items.handle), 8);
  // Reading a missing hash must not create it.
  EXPECT_TRUE(mapNames().empty());
}

TEST_F(HashExportTest, ItemArrayIsSizedForItsElements) {
  insertBatch("h", {"a", "b", "c"}, {"1", "", "3\0"s});
  ArrayVariable keys;
  ArrayVariable items;
  api.getItems("h", &keys.handle, &items.handle);
  ASSERT_NE(items.handle, nullptr);
  // 8 bytes ahead of the elements plus one 8-byte handle for each: 8 + 8 * 3 = 32.
  EXPECT_EQ(runtime.bytesOf(items.handle), 8 + 8 * 3);
  EXPECT_EQ(runtime.arrayCount(items.handle), 3);
  EXPECT_EQ(runtime.stringLength(runtime.element(items.handle, 1)), 0);
  // "3\0"s counts 2 bytes, because the trailing NUL is part of the item.
  EXPECT_EQ(runtime.stringLength(runtime.element(items.handle, 2)), 2);
}

TEST_F(HashExportTest, RepeatedSnapshotsReleaseTheArraysTheyReplace) {
  insertBatch("h", {"a", "b", "c"}, {"1", "2", "3"});
  ArrayVariable keys;
  ArrayVariable items;
  api.getItems("h", &keys.handle, &items.handle);
  // Taken after the first call, when both variables hold arrays. Every later call replaces two
  // arrays and their six elements with as many new ones, so the count must not move.
  const int64_t live = runtime.liveHandleCount();
  for (int call = 0; call < 10; ++call) {
    const HostStringArrayHandle previousItems = items.handle;
    // The element is tracked separately from its array, since freeing only the array would leave
    // its strings alive.
    const HostStringHandle previousElement = runtime.element(items.handle, 0);
    api.getItems("h", &keys.handle, &items.handle);
    EXPECT_EQ(runtime.liveHandleCount(), live) << "call " << call;
    EXPECT_FALSE(runtime.isLive(previousItems));
    EXPECT_FALSE(runtime.isLive(previousElement));
  }
  EXPECT_EQ(runtime.arrayStrings(items.handle), (Strings{"1", "2", "3"}));
}

// The two outputs are independent: each call passes null for one of them and must still fill the
// other.
TEST_F(HashExportTest, NullArrayPointerReceivesNothingAndTheOtherArrayIsWritten) {
  insertBatch("h", {"a"}, {"1"});
  ArrayVariable keys;
  ArrayVariable items;
  api.getItems("h", nullptr, &items.handle);
  ASSERT_NE(items.handle, nullptr);
  EXPECT_EQ(runtime.arrayStrings(items.handle), Strings{"1"});
  api.getItems("h", &keys.handle, nullptr);
  ASSERT_NE(keys.handle, nullptr);
  EXPECT_EQ(runtime.arrayStrings(keys.handle), Strings{"a"});
}

// ---- Single items ------------------------------------------------------------

TEST_F(HashExportTest, GetItemOfAMissingHashOrKeyLeavesTheStringUntouched) {
  insertBatch("h", {"k"}, {"v"});
  HostStringHandle string = runtime.newString("untouched");
  // The block address is compared as well as the bytes, because a resize could move the block and
  // leave the same text in it.
  const unsigned char* block = StandinRuntime::blockOf(string);
  EXPECT_EQ(api.getItem("missing", "k", string), 0);
  EXPECT_EQ(api.getItem("h", "absent", string), 0);
  EXPECT_EQ(StandinRuntime::blockOf(string), block);  // not even resized
  EXPECT_EQ(runtime.stringBytes(string), "untouched");
  runtime.free(string);
  // The counters are not reset in this test, so the zero covers the batch insert as well as the
  // two failed lookups.
  EXPECT_EQ(calls(kZkrtResizeArray), 0);
}

// The answer 1 with length 0 is what separates an empty item from a missing key, which answers 0
// and would leave "stale" in place.
TEST_F(HashExportTest, GetItemOfAnEmptyItemSetsLengthZero) {
  HostStringHandle empty = runtime.newString("");
  api.insertItem("h", "k", empty);
  runtime.free(empty);
  HostStringHandle string = runtime.newString("stale");
  EXPECT_EQ(api.getItem("h", "k", string), 1);
  EXPECT_EQ(runtime.stringLength(string), 0);
  runtime.free(string);
}

TEST_F(HashExportTest, GetItemIntoANullHandleAnswersYesAndAllocatesNothing) {
  insertBatch("h", {"k"}, {"v"});
  // Clears what the setup may have counted, so both zeros below belong to getItem alone.
  runtime.reset();
  EXPECT_EQ(api.getItem("h", "k", nullptr), 1);
  EXPECT_EQ(calls(kZkrtAllocHandle), 0);
  EXPECT_EQ(calls(kZkrtResizeArray), 0);
}

// Unlike a null handle, this one can be given a block, so the item must be delivered in full,
// including its embedded NUL.
TEST_F(HashExportTest, GetItemIntoAHandleWithoutDataGivesItABlock) {
  insertBatch("h", {"k"}, {"a\0b"s});
  void** dataless = runtime.newHandleWithoutData();
  auto string = reinterpret_cast<HostStringHandle>(dataless);
  EXPECT_EQ(api.getItem("h", "k", string), 1);
  EXPECT_EQ(runtime.stringBytes(string), "a\0b"s);
  runtime.free(string);
}

// ---- Names, deletion, listing --------------------------------------------

TEST_F(HashExportTest, CreateHashGeneratesANameIntoAnEmptyString) {
  HostStringHandle first = runtime.newString("");
  HostStringHandle second = runtime.newString("");
  EXPECT_EQ(api.createHash(first), 1);
  EXPECT_EQ(api.createHash(second), 1);
  const std::string firstName = runtime.stringBytes(first);
  const std::string secondName = runtime.stringBytes(second);
  runtime.free(first);
  runtime.free(second);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(firstName.rfind("~snarv~", 0), 0u) << firstName;
  ASSERT_EQ(secondName.rfind("~snarv~", 0), 0u) << secondName;
  // The prefix is 7 characters long, so substr(7) leaves the number. If the first name ends in 12,
  // the second must end in 13; the test does not assume where the numbering starts.
  const long firstNumber = std::stol(firstName.substr(7));
  EXPECT_EQ(secondName, "~snarv~" + std::to_string(firstNumber + 1));
  EXPECT_EQ(mapNames(), (Strings{firstName, secondName}));
}

// A string with content is used as the name and is not rewritten. The second call finds the name
// taken, answers 0, and must leave the caller's block and the stored item alone.
TEST_F(HashExportTest, CreateHashOnATakenNameLeavesTheStringAsItWas) {
  HostStringHandle name = runtime.newString("taken");
  EXPECT_EQ(api.createHash(name), 1);
  EXPECT_EQ(runtime.stringBytes(name), "taken");
  HostStringHandle item = runtime.newString("v");
  api.insertItem("taken", "k", item);
  runtime.free(item);
  const unsigned char* block = StandinRuntime::blockOf(name);
  EXPECT_EQ(api.createHash(name), 0);
  EXPECT_EQ(StandinRuntime::blockOf(name), block);
  EXPECT_EQ(runtime.stringBytes(name), "taken");
  EXPECT_EQ(itemOf("taken", "k"), "v");
  runtime.free(name);
}

// With a null handle there is nowhere to write the generated name, so the test finds it through
// the listing. A string allocated for the name and then dropped would be reported by the fixture's
// leak check.
TEST_F(HashExportTest, CreateHashWithANullHandleCreatesWithoutLeaking) {
  EXPECT_EQ(api.createHash(nullptr), 1);
  const Strings names = mapNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("~snarv~", 0), 0u);
}

// A handle without data counts as an empty name: one is generated and written into a new block,
// and it must equal the listed name.
TEST_F(HashExportTest, CreateHashWithAHandleWithoutDataWritesTheGeneratedName) {
  auto name = reinterpret_cast<HostStringHandle>(runtime.newHandleWithoutData());
  EXPECT_EQ(api.createHash(name), 1);
  const Strings names = mapNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("~snarv~", 0), 0u);
  EXPECT_EQ(runtime.stringBytes(name), names[0]);
  runtime.free(name);
}

// The second delete answers 0 because the key is already gone. Removing the last key leaves an
// empty hash, which is still listed.
TEST_F(HashExportTest, DeletedKeyIsGoneButTheHashStays) {
  insertBatch("h", {"k"}, {"v"});
  EXPECT_EQ(api.deleteItem("h", "k"), 1);
  EXPECT_EQ(api.deleteItem("h", "k"), 0);
  EXPECT_EQ(api.keyExists("h", "k"), 0);
  EXPECT_EQ(mapNames(), Strings{"h"});
}

TEST_F(HashExportTest, DeletedHashAnswersEveryQueryWithNothing) {
  insertBatch("h", {"k"}, {"v"});
  // Deleting an unknown name must have no effect on the hashes that exist.
  api.deleteHash("never created");
  EXPECT_EQ(mapNames(), Strings{"h"});
  api.deleteHash("h");
  EXPECT_TRUE(mapNames().empty());
  EXPECT_EQ(api.keyExists("h", "k"), 0);
  EXPECT_EQ(api.deleteItem("h", "k"), 0);
  HostStringHandle string = runtime.newString("kept");
  EXPECT_EQ(api.getItem("h", "k", string), 0);
  EXPECT_EQ(runtime.stringBytes(string), "kept");
  runtime.free(string);
  Strings keys;
  Strings items;
  // itemsOf asserts that both handles are non-null, so a deleted hash has to deliver two empty
  // arrays, not null ones.
  itemsOf("h", keys, items);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(items.empty());
  // Listed once more at the end to show that none of the queries above brought the hash back.
  EXPECT_TRUE(mapNames().empty());
}

TEST_F(HashExportTest, MapNamesComeInByteOrder) {
  HostStringHandle generated = runtime.newString("");
  ASSERT_EQ(api.createHash(generated), 1);
  const std::string generatedName = runtime.stringBytes(generated);
  runtime.free(generated);
  // Empty batches are enough here, since each one creates its hash without pairs.
  for (const char* name : {"abc", "a", "9", "10", "B", "ab"}) insertBatch(name, {}, {});
  // Names compare byte by byte, not as numbers or without case: "10" precedes "9" because '1' is
  // less than '9', upper case precedes lower case, and a prefix precedes its extensions. '~' is
  // greater than any letter, so the generated name comes last.
  EXPECT_EQ(mapNames(), (Strings{"10", "9", "B", "a", "ab", "abc", generatedName}));
}

// Case and trailing spaces count, and the empty string is a valid key, unlike a null one. Hash
// names are just as exact: "H" does not find "h".
TEST_F(HashExportTest, KeysAreExactText) {
  insertBatch("h", {"Key", "key ", ""}, {"1", "2", "3"});
  EXPECT_EQ(api.keyExists("h", "key"), 0);
  EXPECT_EQ(api.keyExists("h", "Key"), 1);
  EXPECT_EQ(api.keyExists("h", "key "), 1);
  EXPECT_EQ(api.keyExists("h", ""), 1);
  EXPECT_EQ(api.keyExists("H", "Key"), 0);
}

// ---- Null text arguments: nothing is done, the answer is 0 -----------------

struct NullTextCase {
  const char* label;
  // A plain function pointer, so the lambdas in the table must not capture anything and get all
  // they need as arguments. Those that wrap a void export return 0 themselves; for them the
  // unchanged state is the real check.
  int32_t (*call)(const HashExports&, HostStringArrayHandle* keys, HostStringArrayHandle* items,
                  HostStringHandle item);
};

class NullTextArgument : public HashExportTest,
                         public ::testing::WithParamInterface<NullTextCase> {};

TEST_P(NullTextArgument, DoesNothingAndAnswersZero) {
  insertBatch("h", {"k"}, {"v"});
  // Real arrays and a real item are supplied, so the null text is the only reason to refuse, and
  // an export that went ahead would leave visible changes.
  ArrayVariable keys(runtime.newStringArray({"x"}));
  ArrayVariable items(runtime.newStringArray({"y"}));
  const HostStringArrayHandle keysBefore = keys.handle;
  const HostStringArrayHandle itemsBefore = items.handle;
  HostStringHandle item = runtime.newString("z");
  // Everything is allocated before the reset, so the loop below counts only what the export under
  // test does.
  runtime.reset();
  EXPECT_EQ(GetParam().call(api, &keys.handle, &items.handle, item), 0);
  EXPECT_EQ(keys.handle, keysBefore);
  EXPECT_EQ(items.handle, itemsBefore);
  EXPECT_EQ(runtime.stringBytes(item), "z");
  for (int32_t function = 0; function < kZkrtFunctionCount; ++function) {
    EXPECT_EQ(runtime.callCount(function), 0) << "runtime function " << function;
  }
  runtime.free(item);
  // These checks must follow the loop, because listing and reading go through the library and
  // cause runtime calls of their own.
  EXPECT_EQ(mapNames(), Strings{"h"});
  EXPECT_EQ(itemOf("h", "k"), "v");
}

INSTANTIATE_TEST_SUITE_P(
    HashExports, NullTextArgument,
    ::testing::Values(
        NullTextCase{"deleteHash",
                     [](const HashExports& a, HostStringArrayHandle*, HostStringArrayHandle*,
                        HostStringHandle) {
                       a.deleteHash(nullptr);
                       return 0;
                     }},
        NullTextCase{"insertItem_name",
                     [](const HashExports& a, HostStringArrayHandle*, HostStringArrayHandle*,
                        HostStringHandle item) {
                       a.insertItem(nullptr, "k", item);
                       return 0;
                     }},
        NullTextCase{"insertItem_key",
                     [](const HashExports& a, HostStringArrayHandle*, HostStringArrayHandle*,
                        HostStringHandle item) {
                       a.insertItem("h", nullptr, item);
                       return 0;
                     }},
        NullTextCase{"insertItems",
                     [](const HashExports& a, HostStringArrayHandle* keys,
                        HostStringArrayHandle* items, HostStringHandle) {
                       a.insertItems(nullptr, keys, items);
                       return 0;
                     }},
        NullTextCase{"getItem_name",
                     [](const HashExports& a, HostStringArrayHandle*, HostStringArrayHandle*,
                        HostStringHandle item) { return a.getItem(nullptr, "k", item); }},
        NullTextCase{"getItem_key",
                     [](const HashExports& a, HostStringArrayHandle*, HostStringArrayHandle*,
                        HostStringHandle item) { return a.getItem("h", nullptr, item); }},
        NullTextCase{"getItems",
                     [](const HashExports& a, HostStringArrayHandle* keys,
                        HostStringArrayHandle* items, HostStringHandle) {
                       // A null name differs from an unknown one: for an unknown hash the caller's
                       // arrays are replaced by empty ones, while here both handles must stay as
                       // they were.
                       a.getItems(nullptr, keys, items);
                       return 0;
                     }},
        NullTextCase{"deleteItem_name",
                     [](const HashExports& a, HostStringArrayHandle*, HostStringArrayHandle*,
                        HostStringHandle) { return a.deleteItem(nullptr, "k"); }},
        NullTextCase{"deleteItem_key",
                     [](const HashExports& a, HostStringArrayHandle*, HostStringArrayHandle*,
                        HostStringHandle) { return a.deleteItem("h", nullptr); }},
        NullTextCase{"keyExists_name",
                     [](const HashExports& a, HostStringArrayHandle*, HostStringArrayHandle*,
                        HostStringHandle) { return a.keyExists(nullptr, "k"); }},
        NullTextCase{"keyExists_key",
                     [](const HashExports& a, HostStringArrayHandle*, HostStringArrayHandle*,
                        HostStringHandle) { return a.keyExists("h", nullptr); }}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace dorvaneu_test
