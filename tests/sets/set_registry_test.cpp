// White-box tests of the set registry: each test works on its own registry,
// so the order of tests and the process-wide instance do not matter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sets/set_registry.h"

namespace nDORVANE100 {
namespace {

using Strings = std::vector<std::string>;

// Pins down the registry's observable rules: byte order inside a set, exact-byte set names, when
// sets come into being or go away, and how generated names are formed. GoogleTest builds a new
// fixture object for each test, so each one begins with no sets and a name counter at zero. Tests
// change the registry directly and read it back through contents(); where an empty result would be
// ambiguous, they call createSet to learn whether a name is taken. The parameterised suites add
// tables of cases on top of the same fixture.
class SetRegistry : public ::testing::Test {
 protected:
  // A missing set and an existing empty set both come back as an empty vector, so this result
  // alone does not tell whether the set exists.
  Strings contents(std::string_view name) {
    Strings strings{"left over"};  // getStrings must replace, never append
    registry.getStrings(name, strings);
    return strings;
  }

  tSetSingleton registry;
};

// The label becomes part of the test's name, so it must be unique in the table and use only
// letters, digits and underscores.
struct OrderCase {
  const char* label;
  Strings inserted;
  Strings expected;
};

class SetOrder : public SetRegistry, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SetOrder, StringsComeOutInByteOrder) {
  for (const std::string& s : GetParam().inserted) registry.insertString("order", s);
  EXPECT_EQ(contents("order"), GetParam().expected);
}

// Bytes compare as unsigned values: 'B' (0x42) precedes 'a' (0x61), "10" precedes "9" because '1'
// (0x31) is below '9' (0x39), and 0x80 follows 'z' (0x7a). Strings with a NUL inside need their
// explicit length, since building from a plain literal stops at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    SetRegistry, SetOrder,
    ::testing::Values(
        OrderCase{"upper_case_before_lower", {"a", "B"}, {"B", "a"}},
        OrderCase{"text_order_not_numeric", {"9", "10"}, {"10", "9"}},
        OrderCase{"prefix_first", {"abc", "ab"}, {"ab", "abc"}},
        OrderCase{"empty_string_first", {"x", ""}, {"", "x"}},
        OrderCase{"bytes_above_0x7f_after_ascii", {"\xff", "\x80", "z"}, {"z", "\x80", "\xff"}},
        OrderCase{"duplicates_kept_once", {"q", "q", "p", "q"}, {"p", "q"}},
        OrderCase{"no_trimming_or_folding",
                  {"42", " 42", "042", "+42", "A", "a"},
                  {" 42", "+42", "042", "42", "A", "a"}},
        OrderCase{"embedded_nul_is_a_byte",
                  {std::string("a\0b", 3), "a", std::string("a\0", 2)},
                  {"a", std::string("a\0", 2), std::string("a\0b", 3)}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SetRegistry, NamesAreExactBytes) {
  registry.insertString("Name", "upper");
  registry.insertString("name", "lower");
  // The length 6 covers "name", the NUL and "x". Without it the view would end at the NUL and the
  // string would land in the set "name".
  registry.insertString(std::string_view("name\0x", 6), "with nul");
  registry.insertString("", "empty name");
  EXPECT_EQ(contents("Name"), Strings{"upper"});
  EXPECT_EQ(contents("name"), Strings{"lower"});
  EXPECT_EQ(contents(std::string_view("name\0x", 6)), Strings{"with nul"});
  EXPECT_EQ(contents(""), Strings{"empty name"});
  EXPECT_EQ(contents("name "), Strings{});
}

TEST_F(SetRegistry, QueriesNeverCreateASet) {
  registry.removeString("missing", "x");
  EXPECT_FALSE(registry.stringExists("missing", "x"));
  EXPECT_EQ(contents("missing"), Strings{});
  registry.deleteSet("missing");
  // createSet may write a generated name into its argument, so it needs a string variable and not
  // a literal.
  std::string name = "missing";
  EXPECT_TRUE(registry.createSet(name)) << "a query created the set";
}

TEST_F(SetRegistry, InsertionCreatesTheSet) {
  registry.insertString("fresh", "one");
  std::string name = "fresh";
  EXPECT_FALSE(registry.createSet(name));
  EXPECT_EQ(contents("fresh"), Strings{"one"});
}

TEST_F(SetRegistry, RemovingTheLastStringLeavesAnEmptySet) {
  registry.insertString("s", "only");
  registry.removeString("s", "only");
  EXPECT_FALSE(registry.stringExists("s", "only"));
  EXPECT_EQ(contents("s"), Strings{});
  // Reading gives an empty result for a missing set too; only the refused creation proves that the
  // emptied set is still there.
  std::string name = "s";
  EXPECT_FALSE(registry.createSet(name)) << "the emptied set was dropped";
}

TEST_F(SetRegistry, RemoveTakesOnlyTheGivenString) {
  for (const char* s : {"a", "ab", "b"}) registry.insertString("s", s);
  registry.removeString("s", "ab");
  // Two removals that must change nothing: a string absent from an existing set, and a string from
  // a set that does not exist.
  registry.removeString("s", "c");
  registry.removeString("other", "a");
  EXPECT_EQ(contents("s"), (Strings{"a", "b"}));
}

TEST_F(SetRegistry, DeleteSetRemovesOnlyThatSet) {
  registry.insertString("gone", "x");
  registry.insertString("kept", "x");
  registry.deleteSet("gone");
  EXPECT_FALSE(registry.stringExists("gone", "x"));
  EXPECT_TRUE(registry.stringExists("kept", "x"));
  std::string name = "gone";
  // Success here shows that deletion released the name.
  EXPECT_TRUE(registry.createSet(name));
  EXPECT_EQ(contents("gone"), Strings{}) << "a deleted set came back with its strings";
}

TEST_F(SetRegistry, CreateSetRefusesATakenNameAndKeepsItsStrings) {
  std::string name = "mine";
  EXPECT_TRUE(registry.createSet(name));
  EXPECT_EQ(name, "mine");
  registry.insertString("mine", "kept");
  EXPECT_FALSE(registry.createSet(name));
  EXPECT_EQ(name, "mine");
  EXPECT_EQ(contents("mine"), Strings{"kept"});
}

TEST_F(SetRegistry, CreateSetNeverCreatesTheEmptyName) {
  std::string name;
  ASSERT_TRUE(registry.createSet(name));
  EXPECT_EQ(name, "~snarvSet~0");
  EXPECT_EQ(contents(""), Strings{});
  // An empty name makes createSet generate one, but insertion takes the empty name literally and
  // creates that set.
  registry.insertString("", "reachable");
  EXPECT_TRUE(registry.stringExists("", "reachable"));
}

TEST_F(SetRegistry, GeneratedNamesCountUpFromZero) {
  std::string first, second;
  EXPECT_TRUE(registry.createSet(first));
  EXPECT_TRUE(registry.createSet(second));
  EXPECT_EQ(first, "~snarvSet~0");
  EXPECT_EQ(second, "~snarvSet~1");
}

TEST_F(SetRegistry, GeneratedNameAlreadyTakenStillAdvancesTheCounter) {
  // A generated name is ordinary text that a caller can claim first. Doing so leaves the counter
  // at 0, so the next generated name collides with it.
  std::string taken = "~snarvSet~0";
  ASSERT_TRUE(registry.createSet(taken));
  registry.insertString(taken, "untouched");

  std::string name;
  EXPECT_FALSE(registry.createSet(name));
  EXPECT_EQ(name, "~snarvSet~0") << "the generated name stays in the caller's string";
  EXPECT_EQ(contents(taken), Strings{"untouched"});

  // Without clearing, the string would still hold "~snarvSet~0" and the call would be a refused
  // named creation instead of a request for counter value 1.
  name.clear();
  EXPECT_TRUE(registry.createSet(name));
  EXPECT_EQ(name, "~snarvSet~1");
}

struct CounterCase {
  uint32_t counter;
  const char* expected;
};

class GeneratedNameSuffix : public SetRegistry,
                            public ::testing::WithParamInterface<CounterCase> {};

TEST_P(GeneratedNameSuffix, CounterIsWrittenAsASignedNumber) {
  // The value set here is the one the next generated name uses.
  registry.setNameCounter(GetParam().counter);
  std::string name;
  ASSERT_TRUE(registry.createSet(name));
  EXPECT_EQ(name, GetParam().expected);
}

// From 2147483648 upwards the text is the counter minus 4294967296: 2147483649 gives -2147483647
// and 4294967295 gives -1.
INSTANTIATE_TEST_SUITE_P(SetRegistry, GeneratedNameSuffix,
                         ::testing::Values(CounterCase{0, "~snarvSet~0"},
                                           CounterCase{42, "~snarvSet~42"},
                                           CounterCase{2147483647u, "~snarvSet~2147483647"},
                                           CounterCase{2147483648u, "~snarvSet~-2147483648"},
                                           CounterCase{2147483649u, "~snarvSet~-2147483647"},
                                           CounterCase{4294967295u, "~snarvSet~-1"}),
                         [](const auto& info) { return std::to_string(info.param.counter); });

TEST_F(SetRegistry, CounterWrapsBackToZero) {
  // Starts at the largest 32-bit value, so the step after the first creation overflows to 0.
  registry.setNameCounter(4294967295u);
  std::string last, wrapped;
  ASSERT_TRUE(registry.createSet(last));
  ASSERT_TRUE(registry.createSet(wrapped));
  EXPECT_EQ(last, "~snarvSet~-1");
  EXPECT_EQ(wrapped, "~snarvSet~0");
}

TEST_F(SetRegistry, NamedCreateDoesNotAdvanceTheCounter) {
  std::string chosen = "chosen";
  ASSERT_TRUE(registry.createSet(chosen));
  // A refused named creation must leave the counter alone just as a successful one does, hence the
  // 0 below.
  ASSERT_FALSE(registry.createSet(chosen));
  std::string generated;
  ASSERT_TRUE(registry.createSet(generated));
  EXPECT_EQ(generated, "~snarvSet~0");
}

}  // namespace
}  // namespace nDORVANE100
