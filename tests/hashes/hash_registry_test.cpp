// White-box tests of the hash registry: each test builds its own registry.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hashes/hash_registry.h"
#include "sets/set_registry.h"

namespace nDORVANE100 {
namespace {

using namespace std::string_literals;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using Strings = std::vector<std::string>;

// Pairs up the two parallel lists that getItems fills, in the order the registry gives them, so
// comparing the result checks order as well as content. A missing hash and an empty one both give
// an empty result; tests that must tell them apart also look at mapNames.
Pairs snapshot(tHashMapSingleton& registry, std::string_view name) {
  Strings keys;
  Strings items;
  registry.getItems(name, keys, items);
  EXPECT_EQ(keys.size(), items.size());
  Pairs pairs;
  // Bounded by both lists: if their lengths differ, the expectation above reports it and the loop
  // still reads no element past the end of the shorter one.
  for (size_t i = 0; i < keys.size() && i < items.size(); ++i)
    pairs.emplace_back(keys[i], items[i]);
  return pairs;
}

// Starts from an empty list because getMapNames appends to what it is given.
Strings mapNames(tHashMapSingleton& registry) {
  Strings names;
  registry.getMapNames(names);
  return names;
}

// One step of a filling scenario: a single insert when `keys` has one entry
// and `single` is set, otherwise a batch insert of `keys` and `items`.
struct Step {
  // When set, only the first key and the first item are used, so both lists need at least one
  // entry; at() throws otherwise.
  bool single;
  Strings keys;
  Strings items;
};

struct FillCase {
  const char* label;
  std::vector<Step> steps;
  Pairs expected;  // contents of hash "h" afterwards, in order
};

class HashFilling : public ::testing::TestWithParam<FillCase> {};

TEST_P(HashFilling, LeavesExactlyTheExpectedPairs) {
  const FillCase& c = GetParam();
  tHashMapSingleton registry;
  // The steps run in order on one registry, so a later step meets what the earlier ones stored.
  // That is how the replacement cases work.
  for (const Step& step : c.steps) {
    if (step.single) {
      registry.insertItem("h", step.keys.at(0), step.items.at(0));
    } else {
      registry.insertItems("h", step.keys, step.items);
    }
  }
  EXPECT_EQ(snapshot(registry, "h"), c.expected);
  // Checked for every case, including those that expect no pairs: a batch that stores nothing must
  // still create the hash.
  EXPECT_EQ(mapNames(registry), Strings{"h"});
  for (const auto& [key, item] : c.expected) {
    // Starts non-empty so that the old content would show if getItem appended or left the string
    // alone. In the case with an empty item, "stale" has to become "".
    std::string got = "stale";
    EXPECT_TRUE(registry.getItem("h", key, got)) << key;
    EXPECT_EQ(got, item);
    EXPECT_TRUE(registry.keyExists("h", key));
  }
}

// Pairs are matched by position up to the shorter list: keys k1, k2, k3 with items x, y store k1/x
// and k2/y, and k3 is dropped. The s suffix keeps the NUL bytes, where a plain literal would end
// at the first one. In the ordering case "\x80" comes last because its byte counts as 128; as a
// signed char it would be -128 and come first.
INSTANTIATE_TEST_SUITE_P(
    HashRegistry, HashFilling,
    ::testing::Values(
        FillCase{"single_insert_creates_the_hash", {{true, {"k"}, {"v"}}}, {{"k", "v"}}},
        FillCase{"single_insert_replaces",
                 {{true, {"k"}, {"first"}}, {true, {"k"}, {"second"}}},
                 {{"k", "second"}}},
        FillCase{"replacing_with_a_shorter_item_keeps_no_tail",
                 {{true, {"k"}, {"a long first item"}}, {true, {"k"}, {"b"}}},
                 {{"k", "b"}}},
        FillCase{"batch_pairs_by_position",
                 {{false, {"b", "a", "c"}, {"2", "1", "3"}}},
                 {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        FillCase{"surplus_keys_ignored",
                 {{false, {"k1", "k2", "k3"}, {"x", "y"}}},
                 {{"k1", "x"}, {"k2", "y"}}},
        FillCase{"surplus_items_ignored",
                 {{false, {"k1", "k2"}, {"x", "y", "z"}}},
                 {{"k1", "x"}, {"k2", "y"}}},
        FillCase{
            "repeated_key_takes_its_last_item", {{false, {"a", "a"}, {"x", "y"}}}, {{"a", "y"}}},
        FillCase{"batch_replaces_earlier_items",
                 {{true, {"a"}, {"old"}}, {false, {"a", "b"}, {"new", "b"}}},
                 {{"a", "new"}, {"b", "b"}}},
        FillCase{"empty_batch_creates_an_empty_hash", {{false, {}, {}}}, {}},
        FillCase{"keys_without_items_create_an_empty_hash", {{false, {"a", "b"}, {}}}, {}},
        FillCase{"empty_batch_keeps_an_existing_hash",
                 {{true, {"a"}, {"1"}}, {false, {}, {}}},
                 {{"a", "1"}}},
        FillCase{"empty_item_is_present", {{true, {"k"}, {""}}}, {{"k", ""}}},
        FillCase{"empty_key_is_valid", {{false, {"", "a"}, {"e", "a"}}}, {{"", "e"}, {"a", "a"}}},
        FillCase{"nul_bytes_are_item_data",
                 {{true, {"k"}, {"a\0b"s}}, {false, {"m"}, {"\0\0"s}}},
                 {{"k", "a\0b"s}, {"m", "\0\0"s}}},
        FillCase{"nul_bytes_are_key_data",
                 {{true, {"a\0"s}, {"2"}}, {true, {"a"}, {"1"}}},
                 {{"a", "1"}, {"a\0"s, "2"}}},
        FillCase{"keys_in_unsigned_byte_order",
                 {{false,
                   {"abc", "a", "9", "10", "B", "\x80", "\x7f", "ab", "~"},
                   {"1", "2", "3", "4", "5", "6", "7", "8", "9"}}},
                 {{"10", "4"},
                  {"9", "3"},
                  {"B", "5"},
                  {"a", "2"},
                  {"ab", "8"},
                  {"abc", "1"},
                  {"~", "9"},
                  {"\x7f", "7"},
                  {"\x80", "6"}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HashRegistry, NamesComeOutInUnsignedByteOrder) {
  tHashMapSingleton registry;
  // Given in unsorted order, so the sorted result cannot come from the order of insertion. "10"
  // precedes "9" because bytes are compared, not numbers, and "\xff" comes last as 255 where a
  // signed comparison would see -1. The empty name is valid and sorts first.
  for (const char* name : {"~snarv~0", "abc", "\xff", "a", "9", "10", "B", "ab", ""}) {
    registry.insertItem(name, "k", "v");
  }
  EXPECT_EQ(mapNames(registry),
            (Strings{"", "10", "9", "B", "a", "ab", "abc", "~snarv~0", "\xff"}));
}

TEST(HashRegistry, ListsAreAppendedToNotReplaced) {
  tHashMapSingleton registry;
  registry.insertItems("h", {"a", "b"}, {"1", "2"});
  // Each list already holds an entry, which has to survive in front of the appended ones. Callers
  // that want only the registry's content must pass empty lists.
  Strings keys{"earlier"};
  Strings items{"earlier item"};
  registry.getItems("h", keys, items);
  EXPECT_EQ(keys, (Strings{"earlier", "a", "b"}));
  EXPECT_EQ(items, (Strings{"earlier item", "1", "2"}));
  Strings names{"earlier"};
  registry.getMapNames(names);
  EXPECT_EQ(names, (Strings{"earlier", "h"}));
}

// Queries on a name that was never created answer no and create nothing.
struct MissingCase {
  // The query returns true if it found or removed something, so each case is expected to return
  // false. Checks on output arguments are made inside the query itself.
  const char* label;
  bool (*query)(tHashMapSingleton&);
};

class QueryOnMissingHash : public ::testing::TestWithParam<MissingCase> {};

TEST_P(QueryOnMissingHash, AnswersNoAndCreatesNothing) {
  tHashMapSingleton registry;
  // A bystander hash: the checks after the query show that it kept its pair and that no second
  // name appeared. Some cases also query it with an absent key or a slightly different name.
  registry.insertItem("other", "k", "v");
  EXPECT_FALSE(GetParam().query(registry));
  EXPECT_EQ(mapNames(registry), Strings{"other"});
  EXPECT_EQ(snapshot(registry, "other"), (Pairs{{"k", "v"}}));
}

INSTANTIATE_TEST_SUITE_P(
    HashRegistry, QueryOnMissingHash,
    ::testing::Values(
        MissingCase{"getItem",
                    [](tHashMapSingleton& r) {
                      std::string item = "untouched";
                      const bool found = r.getItem("missing", "k", item);
                      EXPECT_EQ(item, "untouched");
                      return found;
                    }},
        MissingCase{"getItems",
                    [](tHashMapSingleton& r) {
                      Strings keys;
                      Strings items;
                      r.getItems("missing", keys, items);
                      // getItems is not used for an answer here, so anything added to either list
                      // counts as a find.
                      return !keys.empty() || !items.empty();
                    }},
        MissingCase{"keyExists", [](tHashMapSingleton& r) { return r.keyExists("missing", "k"); }},
        MissingCase{"deleteItem",
                    [](tHashMapSingleton& r) { return r.deleteItem("missing", "k"); }},
        MissingCase{"deleteHash",
                    [](tHashMapSingleton& r) {
                      r.deleteHash("missing");
                      // A constant, because deleteHash gives no answer that is used here; this
                      // case rests on the checks the test body makes afterwards.
                      return false;
                    }},
        MissingCase{"getItem_of_missing_key_in_existing_hash",
                    [](tHashMapSingleton& r) {
                      std::string item = "untouched";
                      const bool found = r.getItem("other", "absent", item);
                      EXPECT_EQ(item, "untouched");
                      return found;
                    }},
        MissingCase{"keyExists_is_case_sensitive",
                    [](tHashMapSingleton& r) { return r.keyExists("other", "K"); }},
        MissingCase{"name_is_not_trimmed",
                    [](tHashMapSingleton& r) { return r.keyExists("other ", "k"); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HashRegistry, DeletingTheLastKeyLeavesAnEmptyHash) {
  tHashMapSingleton registry;
  registry.insertItem("h", "k", "v");
  EXPECT_TRUE(registry.deleteItem("h", "k"));
  // The second deletion of the same key answers false, since the first one already removed it.
  EXPECT_FALSE(registry.deleteItem("h", "k"));
  EXPECT_FALSE(registry.keyExists("h", "k"));
  EXPECT_TRUE(snapshot(registry, "h").empty());
  EXPECT_EQ(mapNames(registry), Strings{"h"});
  // createHash can write a generated name into its argument, so it needs a string variable and not
  // a literal. Its refusal here confirms that the emptied hash still holds its name.
  std::string name = "h";
  EXPECT_FALSE(registry.createHash(name));
}

TEST(HashRegistry, DeleteHashRemovesEverything) {
  tHashMapSingleton registry;
  registry.insertItems("h", {"a", "b"}, {"1", "2"});
  registry.insertItem("keep", "k", "v");
  registry.deleteHash("h");
  EXPECT_EQ(mapNames(registry), Strings{"keep"});
  EXPECT_FALSE(registry.keyExists("h", "a"));
  EXPECT_TRUE(snapshot(registry, "h").empty());
  std::string name = "h";
  // Success shows that the name became free, and the empty snapshot that follows shows that the
  // old pairs do not return with the new hash.
  EXPECT_TRUE(registry.createHash(name));
  EXPECT_TRUE(snapshot(registry, "h").empty());
}

TEST(HashRegistry, CreateHashOnATakenNameLeavesItAlone) {
  tHashMapSingleton registry;
  std::string name = "h";
  EXPECT_TRUE(registry.createHash(name));
  EXPECT_EQ(name, "h");
  registry.insertItem("h", "k", "v");
  EXPECT_FALSE(registry.createHash(name));
  EXPECT_EQ(name, "h");
  EXPECT_EQ(snapshot(registry, "h"), (Pairs{{"k", "v"}}));
}

TEST(HashRegistry, InsertCreatesSoCreateAnswersNo) {
  tHashMapSingleton registry;
  registry.insertItem("h", "k", "v");
  std::string name = "h";
  EXPECT_FALSE(registry.createHash(name));
  // Even a batch without pairs claims the name, so the createHash below is refused just as it is
  // after a single insert.
  registry.insertItems("batch", {}, {});
  name = "batch";
  EXPECT_FALSE(registry.createHash(name));
}

TEST(HashRegistry, GeneratedNamesCountFromZero) {
  tHashMapSingleton registry;
  // An empty string asks createHash to generate a name, which it writes back into the string. Each
  // call here therefore needs an empty one.
  std::string first;
  std::string second;
  EXPECT_TRUE(registry.createHash(first));
  EXPECT_TRUE(registry.createHash(second));
  EXPECT_EQ(first, "~snarv~0");
  EXPECT_EQ(second, "~snarv~1");
  EXPECT_EQ(mapNames(registry), (Strings{"~snarv~0", "~snarv~1"}));
}

TEST(HashRegistry, TakenGeneratedNameStillAdvancesTheCounter) {
  tHashMapSingleton registry;
  std::string taken = "~snarv~0";
  ASSERT_TRUE(registry.createHash(taken));
  std::string name;
  // The counter is still at 0, because choosing a name explicitly did not move it. The generated
  // "~snarv~0" is taken, so the answer is false, yet the name is written back and the counter goes
  // on to 1.
  EXPECT_FALSE(registry.createHash(name));
  EXPECT_EQ(name, "~snarv~0");
  // Without this the string would still hold "~snarv~0", and the next call would take it as a
  // chosen name and be refused again.
  name.clear();
  EXPECT_TRUE(registry.createHash(name));
  EXPECT_EQ(name, "~snarv~1");
}

// The starting counter and the two names generated from it in succession; the second one shows the
// step across a boundary.
struct CounterCase {
  uint32_t counter;
  const char* first;
  const char* second;
};

class GeneratedNameCounter : public ::testing::TestWithParam<CounterCase> {};

TEST_P(GeneratedNameCounter, WritesTheCounterAsSignedDecimal) {
  tHashMapSingleton registry;
  registry.setNameCounter(GetParam().counter);
  std::string first;
  std::string second;
  EXPECT_TRUE(registry.createHash(first));
  EXPECT_TRUE(registry.createHash(second));
  EXPECT_EQ(first, GetParam().first);
  EXPECT_EQ(second, GetParam().second);
}

// The unsigned counter is printed as a signed 32-bit number. After 2147483647 comes 2147483648,
// whose bits read as -2147483648; 4294967295 reads as -1, and one more wraps to 0.
INSTANTIATE_TEST_SUITE_P(
    HashRegistry, GeneratedNameCounter,
    ::testing::Values(CounterCase{9, "~snarv~9", "~snarv~10"},
                      CounterCase{2147483647u, "~snarv~2147483647", "~snarv~-2147483648"},
                      CounterCase{2147483648u, "~snarv~-2147483648", "~snarv~-2147483647"},
                      CounterCase{4294967295u, "~snarv~-1", "~snarv~0"}));

TEST(HashRegistry, NonEmptyNamesDoNotAdvanceTheCounter) {
  tHashMapSingleton registry;
  std::string chosen = "chosen";
  ASSERT_TRUE(registry.createHash(chosen));
  std::string generated;
  ASSERT_TRUE(registry.createHash(generated));
  EXPECT_EQ(generated, "~snarv~0");
}

// The library's own two registries: generating set names must leave the hash
// counter where it was.
TEST(HashRegistry, SetNamesDoNotAdvanceTheHashCounter) {
  // This registry is global and outlives the test, so the counter is set to a known value first
  // and the created names are deleted at the end.
  gHashRegistry.setNameCounter(7);
  std::vector<std::string> setNames(3);
  for (std::string& setName : setNames) {
    ASSERT_TRUE(gSetRegistry.createSet(setName));
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix.
    EXPECT_EQ(setName.rfind("~snarvSet~", 0), 0u) << setName;
  }
  std::string hashName;
  ASSERT_TRUE(gHashRegistry.createHash(hashName));
  // Three set names were generated in between; a counter shared by both registries would have
  // moved on from 7.
  EXPECT_EQ(hashName, "~snarv~7");
  gHashRegistry.deleteHash(hashName);
  for (const std::string& setName : setNames) gSetRegistry.deleteSet(setName);
}

}  // namespace
}  // namespace nDORVANE100
