// The plain set exports as a host sees them: the built library is loaded at
// run time and reached only through its exported names. The library's sets
// live as long as it stays loaded, so every test uses names of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "dorvaneu.h"
#include "support/shared_library.h"

namespace {

// Checks the plain set exports through a table of function pointers. The fixture fills the table
// from the loaded library before a suite's first test, and each test calls the exports through
// x(), usually on the set that set() names. Since the exports return no set contents, a test
// inserts, removes or deletes and then judges the effect by the 1 or 0 of the two existence
// queries. The parameterized suites derive from the same fixture and run one body over a table of
// numbers, look-alike texts or byte strings.
struct SetExports {
  decltype(&vexuInsertStringIntoSet) insertString;
  decltype(&vexuInsertU32IntoSet) insertU32;
  decltype(&vexuRemoveStringFromSet) removeString;
  decltype(&vexuRemoveU32FromSet) removeU32;
  decltype(&vexuStringExistsInSet) stringExists;
  decltype(&vexuU32ExistsInSet) u32Exists;
  decltype(&vexuDeleteSet) deleteSet;
};

class PlainSetExports : public ::testing::Test {
 protected:
  // Runs once for each suite, the derived parameterized ones included, because they inherit it.
  // The pointers are looked up in library_, so they are for use only until TearDownTestSuite
  // resets it.
  static void SetUpTestSuite() {
    library_ = std::make_unique<dorvaneu_test::SharedLibrary>(dorvaneu_test::libraryFileName());
    const auto& lib = *library_;
    // The initializers are matched to the fields by position, so their order must be that of
    // SetExports. Two exports of the same signature could be swapped here without a compile error.
    exports_ = SetExports{
        lib.function<decltype(&vexuInsertStringIntoSet)>("vexuInsertStringIntoSet"),
        lib.function<decltype(&vexuInsertU32IntoSet)>("vexuInsertU32IntoSet"),
        lib.function<decltype(&vexuRemoveStringFromSet)>("vexuRemoveStringFromSet"),
        lib.function<decltype(&vexuRemoveU32FromSet)>("vexuRemoveU32FromSet"),
        lib.function<decltype(&vexuStringExistsInSet)>("vexuStringExistsInSet"),
        lib.function<decltype(&vexuU32ExistsInSet)>("vexuU32ExistsInSet"),
        lib.function<decltype(&vexuDeleteSet)>("vexuDeleteSet"),
    };
  }
  static void TearDownTestSuite() { library_.reset(); }

  // A fatal failure in SetUp makes GoogleTest skip the test body, so a null pointer is reported
  // here instead of being called.
  void SetUp() override {
    ASSERT_NE(exports_.insertString, nullptr);
    ASSERT_NE(exports_.insertU32, nullptr);
    ASSERT_NE(exports_.removeString, nullptr);
    ASSERT_NE(exports_.removeU32, nullptr);
    ASSERT_NE(exports_.stringExists, nullptr);
    ASSERT_NE(exports_.u32Exists, nullptr);
    ASSERT_NE(exports_.deleteSet, nullptr);
    // A set name no other test uses.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // For a parameterized test both parts carry the instantiation, as in
    // "PlainSetExports/NumberText.NumberAndItsTextAreOneElement/42", so each parameter also gets a
    // set of its own.
    name = std::string(info->test_suite_name()) + "." + info->name();
  }

  const SetExports& x() const { return exports_; }
  // The pointer belongs to name and holds only while name is left unchanged.
  const char* set() const { return name.c_str(); }

  std::string name;

 private:
  // Static because the suite-level functions have no fixture object. The derived suites share
  // these two members, which works because GoogleTest runs suites one after another.
  static inline std::unique_ptr<dorvaneu_test::SharedLibrary> library_;
  static inline SetExports exports_{};
};

// ---- numbers are their "%u" text ----------------------------------------

struct NumberCase {
  uint32_t number;
  const char* text;
};

// Only the parameter interface is added: PlainSetExports already derives from ::testing::Test, and
// TestWithParam would bring in a second copy of that base.
class NumberText : public PlainSetExports, public ::testing::WithParamInterface<NumberCase> {};

// Crosses the two forms in both directions: what goes in as a number is found and removed as text,
// and the reverse. For 42, removing "42" must make the query for the number 42 answer 0, which
// fails if the two were kept as separate elements.
TEST_P(NumberText, NumberAndItsTextAreOneElement) {
  const NumberCase& c = GetParam();
  x().insertU32(set(), c.number);
  EXPECT_EQ(x().stringExists(set(), c.text), 1);
  EXPECT_EQ(x().u32Exists(set(), c.number), 1);

  x().removeString(set(), c.text);
  EXPECT_EQ(x().u32Exists(set(), c.number), 0);

  x().insertString(set(), c.text);
  EXPECT_EQ(x().u32Exists(set(), c.number), 1);
  x().removeU32(set(), c.number);
  EXPECT_EQ(x().stringExists(set(), c.text), 0);
}

// 2147483648 is the first value that signed 32-bit formatting would turn negative, and 4294967295,
// the largest, would come out as -1. The number becomes part of the test name, so it must not
// occur twice.
INSTANTIATE_TEST_SUITE_P(PlainSetExports, NumberText,
                         ::testing::Values(NumberCase{0, "0"}, NumberCase{7, "7"},
                                           NumberCase{42, "42"}, NumberCase{1000000, "1000000"},
                                           NumberCase{2147483648u, "2147483648"},
                                           NumberCase{4294967295u, "4294967295"}),
                         [](const auto& info) { return std::to_string(info.param.number); });

class LookAlikeText : public PlainSetExports, public ::testing::WithParamInterface<const char*> {};

// Texts that read as 42 elsewhere are distinct elements here: nothing is
// parsed, trimmed or normalised.
TEST_P(LookAlikeText, IsNotTheNumber) {
  const char* text = GetParam();
  x().insertString(set(), text);
  EXPECT_EQ(x().stringExists(set(), text), 1);
  EXPECT_EQ(x().u32Exists(set(), 42), 0);
  // With both elements present, removing 42 must take the text "42" alone.
  x().insertU32(set(), 42);
  x().removeU32(set(), 42);
  EXPECT_EQ(x().stringExists(set(), text), 1) << "removing the number took the look-alike";
}

// Cases are named by index because the texts hold spaces and plus signs, which GoogleTest does not
// accept in test names.
INSTANTIATE_TEST_SUITE_P(PlainSetExports, LookAlikeText,
                         ::testing::Values("042", " 42", "+42", "42 ", "0x2a", "00"),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST_F(PlainSetExports, LookAlikesOfOneNumberAreDistinctFromEachOther) {
  const char* texts[] = {"042", " 42", "+42"};
  for (const char* t : texts) x().insertString(set(), t);
  x().removeString(set(), " 42");
  EXPECT_EQ(x().stringExists(set(), "042"), 1);
  EXPECT_EQ(x().stringExists(set(), " 42"), 0);
  EXPECT_EQ(x().stringExists(set(), "+42"), 1);
}

// ---- exact bytes ----------------------------------------------------------

struct BytesCase {
  // Becomes the test name, so it must be unique and use only letters, digits and underscores.
  const char* label;
  const char* stored;
  const char* probe;
  int32_t found;
};

class ExactBytes : public PlainSetExports, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(ExactBytes, OnlyTheSameBytesMatch) {
  const BytesCase& c = GetParam();
  x().insertString(set(), c.stored);
  EXPECT_EQ(x().stringExists(set(), c.probe), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    PlainSetExports, ExactBytes,
    ::testing::Values(BytesCase{"same_high_bytes", "caf\xc3\xa9", "caf\xc3\xa9", 1},
                      BytesCase{"other_high_byte", "caf\xc3\xa9", "caf\xc3\xa8", 0},
                      BytesCase{"byte_ff", "\xff", "\xff", 1},
                      BytesCase{"high_byte_is_not_its_signed_twin", "\x80", "\x7f", 0},
                      BytesCase{"case_counts", "Abc", "abc", 0},
                      BytesCase{"prefix_is_another_string", "abc", "ab", 0},
                      BytesCase{"longer_is_another_string", "ab", "abc", 0},
                      BytesCase{"text_ends_at_its_first_nul", "ab\0cd", "ab", 1},
                      BytesCase{"empty_string_is_an_element", "", "", 1},
                      BytesCase{"empty_string_is_not_every_string", "", "x", 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PlainSetExports, NamesAreExactBytes) {
  // The two suffixes are É and é in UTF-8 and differ only in their last byte, so folding case or
  // cutting the name short would merge the sets.
  const std::string upper = name + "\xc3\x89";
  const std::string lower = name + "\xc3\xa9";
  x().insertString(upper.c_str(), "in upper");
  EXPECT_EQ(x().stringExists(upper.c_str(), "in upper"), 1);
  EXPECT_EQ(x().stringExists(lower.c_str(), "in upper"), 0);
  EXPECT_EQ(x().stringExists(name.c_str(), "in upper"), 0);
}

TEST_F(PlainSetExports, EmptyNameIsAnOrdinarySet) {
  x().insertString("", "in the empty set");
  x().insertU32("", 17);
  EXPECT_EQ(x().stringExists("", "in the empty set"), 1);
  EXPECT_EQ(x().u32Exists("", 17), 1);
  x().removeU32("", 17);
  EXPECT_EQ(x().u32Exists("", 17), 0);
  // This name is not unique to the test, so the deletion also clears away what the test stored
  // under it.
  x().deleteSet("");
  EXPECT_EQ(x().stringExists("", "in the empty set"), 0);
}

// ---- life of a set --------------------------------------------------------

TEST_F(PlainSetExports, InsertingTwiceLeavesOneElement) {
  x().insertString(set(), "twice");
  x().insertString(set(), "twice");
  // One removal must be enough; a second stored copy would still be found afterwards.
  x().removeString(set(), "twice");
  EXPECT_EQ(x().stringExists(set(), "twice"), 0);
}

TEST_F(PlainSetExports, RemovalTakesOnlyItsElement) {
  x().insertString(set(), "a");
  x().insertString(set(), "b");
  x().removeString(set(), "a");
  x().removeString(set(), "never there");
  EXPECT_EQ(x().stringExists(set(), "a"), 0);
  EXPECT_EQ(x().stringExists(set(), "b"), 1);
}

TEST_F(PlainSetExports, QueriesOnAMissingSetAnswerNo) {
  // The removals and the deletion come first, so the queries also show that they left no element
  // behind.
  x().removeString(set(), "x");
  x().removeU32(set(), 1);
  x().deleteSet(set());
  EXPECT_EQ(x().stringExists(set(), "x"), 0);
  EXPECT_EQ(x().stringExists(set(), ""), 0);
  EXPECT_EQ(x().u32Exists(set(), 0), 0);
}

TEST_F(PlainSetExports, DeletedSetAnswersNoToEveryTest) {
  x().insertString(set(), "s");
  x().insertU32(set(), 9);
  x().deleteSet(set());
  EXPECT_EQ(x().stringExists(set(), "s"), 0);
  EXPECT_EQ(x().u32Exists(set(), 9), 0);
  // Reusing the name tells a real deletion from a hidden set: only "again" may be found, not the
  // earlier "s".
  x().insertString(set(), "again");
  EXPECT_EQ(x().stringExists(set(), "again"), 1);
  EXPECT_EQ(x().stringExists(set(), "s"), 0) << "a deleted set came back with its strings";
}

TEST_F(PlainSetExports, DeleteTakesOnlyTheNamedSet) {
  const std::string other = name + "-other";
  x().insertString(set(), "x");
  x().insertString(other.c_str(), "x");
  x().deleteSet(set());
  EXPECT_EQ(x().stringExists(other.c_str(), "x"), 1);
}

// ---- null text arguments --------------------------------------------------

TEST_F(PlainSetExports, NullTextsDoNothingAndAnswerNo) {
  x().insertString(nullptr, "x");
  x().insertString(set(), nullptr);
  x().insertU32(nullptr, 1);
  x().removeString(nullptr, "x");
  x().removeString(set(), nullptr);
  x().removeU32(nullptr, 1);
  x().deleteSet(nullptr);
  EXPECT_EQ(x().stringExists(nullptr, "x"), 0);
  EXPECT_EQ(x().u32Exists(nullptr, 1), 0);
  // A null string is not the empty string: nothing went into the set.
  EXPECT_EQ(x().stringExists(set(), ""), 0);
  // With an element present, the null query and the null removal now meet a filled set, where a
  // wrong match or a wrong removal would show.
  x().insertString(set(), "x");
  EXPECT_EQ(x().stringExists(set(), nullptr), 0);
  x().removeString(set(), nullptr);
  EXPECT_EQ(x().stringExists(set(), "x"), 1);
}

}  // namespace
