// The plain set exports against the library's own registry instance, where
// what the exports cannot show (whether a set exists, and in which order its
// strings are kept) can be seen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dorvaneu.h"
#include "sets/set_registry.h"

namespace nDORVANE100 {
namespace {

using Strings = std::vector<std::string>;

class ExportsOnTheRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    name = std::string("core.") + info->name();
  }

  Strings contents() {
    Strings strings;
    gSetRegistry.getStrings(name, strings);
    return strings;
  }

  // createSet answers yes exactly when no set of that name exists; a set it
  // creates is deleted again, so the probe leaves things as they were.
  bool setExists() {
    std::string probe = name;
    if (!gSetRegistry.createSet(probe)) return true;
    gSetRegistry.deleteSet(name);
    return false;
  }

  std::string name;
};

TEST_F(ExportsOnTheRegistry, QueriesOnAMissingSetCreateNothing) {
  vexuRemoveStringFromSet(name.c_str(), "x");
  vexuRemoveU32FromSet(name.c_str(), 3);
  EXPECT_EQ(vexuStringExistsInSet(name.c_str(), "x"), 0);
  EXPECT_EQ(vexuU32ExistsInSet(name.c_str(), 3), 0);
  vexuDeleteSet(name.c_str());
  EXPECT_FALSE(setExists());
}

TEST_F(ExportsOnTheRegistry, NullStringCreatesNothing) {
  vexuInsertStringIntoSet(name.c_str(), nullptr);
  EXPECT_FALSE(setExists());
}

TEST_F(ExportsOnTheRegistry, InsertionCreatesTheSet) {
  vexuInsertU32IntoSet(name.c_str(), 5);
  EXPECT_TRUE(setExists());
  EXPECT_EQ(contents(), Strings{"5"});
}

TEST_F(ExportsOnTheRegistry, RemovingTheLastElementLeavesAnEmptySet) {
  vexuInsertStringIntoSet(name.c_str(), "last");
  vexuRemoveStringFromSet(name.c_str(), "last");
  EXPECT_TRUE(setExists());
  EXPECT_EQ(contents(), Strings{});
  vexuDeleteSet(name.c_str());
  EXPECT_FALSE(setExists());
}

TEST_F(ExportsOnTheRegistry, NumbersAndTextsShareOneByteOrder) {
  for (uint32_t n : {10u, 9u, 0u, 4294967295u}) vexuInsertU32IntoSet(name.c_str(), n);
  for (const char* s : {"B", "a", "ab", "abc", "042", "\xe9"})
    vexuInsertStringIntoSet(name.c_str(), s);
  EXPECT_EQ(contents(),
            (Strings{"0", "042", "10", "4294967295", "9", "B", "a", "ab", "abc", "\xe9"}));
}

}  // namespace
}  // namespace nDORVANE100
