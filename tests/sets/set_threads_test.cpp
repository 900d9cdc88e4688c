// Many threads on the set exports at once: shared sets that every thread
// changes, private sets that one thread owns, and a set that is deleted and
// refilled while others query it. The final contents are known exactly.
// Under ThreadSanitizer this also shows any access outside the lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dorvaneu.h"
#include "sets/set_registry.h"

namespace nDORVANE100 {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 400;

std::vector<std::string> contents(const std::string& name) {
  std::vector<std::string> strings;
  gSetRegistry.getStrings(name, strings);
  return strings;
}

std::string privateName(int thread) { return "threads.private." + std::to_string(thread); }
std::string sharedText(int thread, int round) {
  return std::to_string(thread) + ":" + std::to_string(round);
}

TEST(SetThreads, FinalContentsAreExact) {
  const std::string shared = "threads.shared";
  const std::string common = "threads.common";
  const std::string churn = "threads.churn";
  std::vector<int> privateMisses(kThreads, 0);
  std::vector<int> badAnswers(kThreads, 0);

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string mine = privateName(t);
      for (int i = 0; i < kRounds; ++i) {
        // Private: only this thread touches it, so every answer is known.
        vexuInsertU32IntoSet(mine.c_str(), static_cast<uint32_t>(i));
        if (vexuU32ExistsInSet(mine.c_str(), static_cast<uint32_t>(i)) != 1) ++privateMisses[t];
        if (i % 2 == 1) vexuRemoveU32FromSet(mine.c_str(), static_cast<uint32_t>(i));

        // Shared: every thread adds its own texts and removes every third.
        const std::string text = sharedText(t, i);
        vexuInsertStringIntoSet(shared.c_str(), text.c_str());
        if (i % 3 == 0) vexuRemoveStringFromSet(shared.c_str(), text.c_str());

        // Common: all threads insert the same few strings and query others'.
        vexuInsertU32IntoSet(common.c_str(), static_cast<uint32_t>(i % 16));
        const int32_t seen =
            vexuStringExistsInSet(shared.c_str(), sharedText((t + 1) % kThreads, i).c_str());
        if (seen != 0 && seen != 1) ++badAnswers[t];

        // Churn: deleted and refilled while everyone queries it.
        if (t == 0 && i % 5 == 0) vexuDeleteSet(churn.c_str());
        vexuInsertU32IntoSet(churn.c_str(), static_cast<uint32_t>(t));
        const int32_t churned = vexuU32ExistsInSet(churn.c_str(), static_cast<uint32_t>(t));
        if (churned != 0 && churned != 1) ++badAnswers[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(privateMisses[t], 0) << "thread " << t << " missed its own insertions";
    EXPECT_EQ(badAnswers[t], 0) << "thread " << t << " got answers other than 0 and 1";
    std::set<std::string> expectedPrivate;
    for (int i = 0; i < kRounds; i += 2) expectedPrivate.insert(std::to_string(i));
    EXPECT_EQ(contents(privateName(t)),
              std::vector<std::string>(expectedPrivate.begin(), expectedPrivate.end()));
  }

  std::set<std::string> expectedShared;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kRounds; ++i) {
      if (i % 3 != 0) expectedShared.insert(sharedText(t, i));
    }
  }
  EXPECT_EQ(contents(shared),
            std::vector<std::string>(expectedShared.begin(), expectedShared.end()));

  std::set<std::string> expectedCommon;
  for (int k = 0; k < 16; ++k) expectedCommon.insert(std::to_string(k));
  EXPECT_EQ(contents(common),
            std::vector<std::string>(expectedCommon.begin(), expectedCommon.end()));

  // Every thread's last act on the churn set was an insertion; the deleting
  // thread's last deletion came before its own last insertion.
  const std::vector<std::string> churned = contents(churn);
  ASSERT_FALSE(churned.empty());
  EXPECT_TRUE(std::find(churned.begin(), churned.end(), "0") != churned.end());
  for (const std::string& s : churned) {
    EXPECT_TRUE(s.size() == 1 && s[0] >= '0' && s[0] < '0' + kThreads) << s;
  }
}

}  // namespace
}  // namespace nDORVANE100
