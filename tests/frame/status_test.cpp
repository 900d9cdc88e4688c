/*
 * Checks the rules by which a status record takes, keeps and passes on a code. A negative code is
 * an error, a positive one a warning and zero means nothing recorded; record and recordCode write
 * a code with its component, file and line, and merge carries one record into another. All of them
 * keep the first error. The record's size field decides whether there are details beyond the code,
 * and the extension words form a list that ends at the first zero.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/status.h"

namespace nDORVANE100 {
namespace {

struct RecordCase {
  const char* label;
  int32_t initialCode;
  int32_t newCode;
  bool taken;
  int32_t finalCode;
};

class RecordRules : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordRules, TakesOrKeepsTheCode) {
  const RecordCase& c = GetParam();
  tStatus status;
  // A starting code is put in through record itself, so its details are filled too; for 0 the
  // record stays fresh.
  if (c.initialCode != 0) {
    ASSERT_TRUE(record(status, c.initialCode, "first", "first.cpp", 1));
  }
  const tStatus before = status;
  EXPECT_EQ(record(status, c.newCode, "second", "second.cpp", 2), c.taken);
  EXPECT_EQ(status.code, c.finalCode);
  if (c.taken) {
    EXPECT_STREQ(status.component, "second");
    EXPECT_STREQ(status.file, "second.cpp");
    EXPECT_EQ(status.line, 2u);
  } else {
    // Compares the whole record, so a refused code must leave the component, file and line of the
    // first one as well.
    EXPECT_EQ(std::memcmp(&before, &status, sizeof(tStatus)), 0);
  }
}

// An error replaces a warning or nothing, a warning replaces only nothing, and between equals the
// first stays: 5 gives way to -52000 but not to 6, and -52007 does not give way to -52015.
INSTANTIATE_TEST_SUITE_P(
    Status, RecordRules,
    ::testing::Values(RecordCase{"fresh_takes_error", 0, -52007, true, -52007},
                      RecordCase{"error_kept_against_error", -52007, -52015, false, -52007},
                      RecordCase{"error_kept_against_warning", -52007, 5, false, -52007},
                      RecordCase{"warning_upgraded_to_error", 5, -52000, true, -52000},
                      RecordCase{"warning_kept_against_warning", 5, 6, false, 5},
                      RecordCase{"warning_kept_against_zero", 5, 0, false, 5},
                      RecordCase{"zero_given_zero_unchanged", 0, 0, false, 0},
                      RecordCase{"fresh_takes_warning", 0, 7, true, 7}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Status, FreshRecordIsFullSizeAndEmpty) {
  tStatus status;
  EXPECT_EQ(status.size, 208u);
  EXPECT_EQ(status.code, 0);
  EXPECT_STREQ(status.component, "");
  EXPECT_STREQ(status.file, "");
  EXPECT_EQ(status.line, 0u);
  EXPECT_EQ(status.extension[0], 0u);
  EXPECT_FALSE(status.holdsError());
}

TEST(Status, ShortRecordGetsOnlyTheCode) {
  tStatus status;
  // Fills the record with a pattern so that any write past the code shows up in the comparison.
  std::memset(static_cast<void*>(&status), 0xA5, sizeof(status));
  status.size = 8;
  // Needed after the fill: the pattern read as a signed code is negative, so the record would
  // count as holding an error and refuse the new code.
  status.code = 0;
  unsigned char before[sizeof(tStatus)];
  std::memcpy(before, &status, sizeof(status));

  EXPECT_TRUE(recordCode(status, -52000, "src/x.cpp", 34));
  EXPECT_EQ(status.code, -52000);
  const unsigned char* after = reinterpret_cast<const unsigned char*>(&status);
  EXPECT_EQ(std::memcmp(before + 8, after + 8, sizeof(tStatus) - 8), 0)
      << "a record of 8 bytes was written beyond its code";
}

TEST(Status, ComponentIsCutToNineCharacters) {
  tStatus status;
  ASSERT_TRUE(record(status, -1, "abcdefghijkl", "f", 1));
  EXPECT_STREQ(status.component, "abcdefghi");
}

struct PathCase {
  size_t length;
  bool shortened;
};

// The limit is 100 characters: a path of exactly 100 is kept whole, and 101 is the first length to
// be shortened.
class FilePaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(FilePaths, LongPathsAreShortenedInTheMiddle) {
  // A path whose every character tells its position, so head and tail show.
  std::string path;
  for (size_t i = 0; i < GetParam().length; ++i) path += static_cast<char>('!' + i % 90);
  tStatus status;
  ASSERT_TRUE(recordCode(status, -50352, path.c_str(), 47));
  const std::string written = status.file;
  if (!GetParam().shortened) {
    EXPECT_EQ(written, path);
  } else {
    EXPECT_EQ(written.size(), 100u);
    // 49 + 2 + 49 gives the 100 characters. A path of 101 loses its middle three characters to the
    // two dots, and one of 250 loses 152.
    EXPECT_EQ(written, path.substr(0, 49) + ".." + path.substr(path.size() - 49));
  }
  EXPECT_EQ(status.file[100], '\0');
}

INSTANTIATE_TEST_SUITE_P(Status, FilePaths,
                         ::testing::Values(PathCase{0, false}, PathCase{99, false},
                                           PathCase{100, false}, PathCase{101, true},
                                           PathCase{250, true}),
                         [](const auto& info) {
                           return "length_" + std::to_string(info.param.length);
                         });

// A zero first word makes the list empty for merge, which stops there, so the 12 left in the
// second word is never passed on.
TEST(Status, RecordClearsTheFirstExtensionWord) {
  tStatus status;
  status.extension[0] = 11;
  status.extension[1] = 12;
  ASSERT_TRUE(recordCode(status, -52005, "f", 30));
  EXPECT_EQ(status.extension[0], 0u);
  EXPECT_EQ(status.extension[1], 12u) << "only the first word is cleared";
}

// A source without a code counts as nothing to report, so even a mere warning in the target stays.
TEST(StatusMerge, FreshSourceChangesNothing) {
  tStatus target;
  ASSERT_TRUE(recordCode(target, 3, "warn.cpp", 9));
  const tStatus before = target;
  tStatus fresh;
  EXPECT_FALSE(merge(target, fresh));
  EXPECT_EQ(std::memcmp(&before, &target, sizeof(tStatus)), 0);
}

TEST(StatusMerge, CopiesDetailsAndExtensionUpToTheFirstZeroWord) {
  tStatus source;
  ASSERT_TRUE(recordCode(source, -52000, "src/frame/synchronization.cpp", 881));
  source.extension[0] = 101;
  source.extension[1] = 102;
  source.extension[2] = 0;
  source.extension[3] = 104;  // beyond the end marker: not copied

  tStatus target;
  // Differs from both 0 and the source's 104, so clearing this word or copying past the end marker
  // would show.
  target.extension[3] = 7;
  EXPECT_TRUE(merge(target, source));
  EXPECT_EQ(target.code, -52000);
  EXPECT_STREQ(target.component, "dorvaneu");
  EXPECT_STREQ(target.file, "src/frame/synchronization.cpp");
  EXPECT_EQ(target.line, 881u);
  EXPECT_EQ(target.extension[0], 101u);
  EXPECT_EQ(target.extension[1], 102u);
  EXPECT_EQ(target.extension[2], 0u);
  EXPECT_EQ(target.extension[3], 7u);
}

// Without a zero word there is no end marker, so the copy has to stop at kExtensionWords.
TEST(StatusMerge, CopiesAllTenWordsWhenNoneIsZero) {
  tStatus source;
  ASSERT_TRUE(recordCode(source, -52008, "f", 37));
  for (size_t i = 0; i < tStatus::kExtensionWords; ++i) source.extension[i] = i + 1;
  tStatus target;
  EXPECT_TRUE(merge(target, source));
  for (size_t i = 0; i < tStatus::kExtensionWords; ++i) EXPECT_EQ(target.extension[i], i + 1);
}

TEST(StatusMerge, ShortSourceGivesCodeWithEmptyDetails) {
  tStatus source;
  source.size = 8;
  source.code = -52007;
  // The component and the extension word are filled although a size of 8 excludes them, to catch a
  // merge that reads them anyway. The full-size target must get the code with empty details.
  std::strcpy(source.component, "ignored");
  source.extension[0] = 99;
  tStatus target;
  EXPECT_TRUE(merge(target, source));
  EXPECT_EQ(target.code, -52007);
  EXPECT_STREQ(target.component, "");
  EXPECT_STREQ(target.file, "");
  EXPECT_EQ(target.line, 0u);
  EXPECT_EQ(target.extension[0], 0u) << "a short source has no extension list to copy";
}

// The rule of record holds for merge too: between two errors the target's own stays, and its line
// shows that the details were not mixed.
TEST(StatusMerge, TargetHoldingAnErrorKeepsIt) {
  tStatus target;
  ASSERT_TRUE(recordCode(target, -52005, "a", 30));
  tStatus source;
  ASSERT_TRUE(recordCode(source, -52000, "b", 34));
  EXPECT_FALSE(merge(target, source));
  EXPECT_EQ(target.code, -52005);
  EXPECT_EQ(target.line, 30u);
}

}  // namespace
}  // namespace nDORVANE100
