// Threads calling the hash exports on one hash through runtime handles:
// batch writers, a deleter and snapshot readers. Each batch of one writer
// covers all of its keys with one generation, and the deleter only removes
// the whole hash, so every snapshot must show a writer's keys not at all or
// all with the same generation, and its key and item arrays must pair up.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "hash_exports_fixture.h"

namespace dorvaneu_test {
namespace {

using namespace std::string_literals;

constexpr int kWriters = 3;
constexpr int kKeysPerBatch = 8;
constexpr int kBatchesPerWriter = 150;

std::string describeTornSnapshot(const std::vector<std::string>& keys,
                                 const std::vector<std::string>& items) {
  if (keys.size() != items.size()) return "key and item arrays differ in count";
  std::map<char, std::vector<std::string>> byWriter;
  for (size_t i = 0; i < keys.size(); ++i) {
    // Item "<writer>:<generation>" belongs to key "<writer><index>".
    if (items[i].empty() || items[i][0] != keys[i][0]) return "item paired with a foreign key";
    byWriter[keys[i][0]].push_back(items[i]);
  }
  for (const auto& [writer, generations] : byWriter) {
    if (generations.size() != kKeysPerBatch) return std::string("part of a batch of ") + writer;
    for (const std::string& generation : generations) {
      if (generation != generations.front()) return std::string("mixed batches of ") + writer;
    }
  }
  return {};
}

TEST_F(HashExportTest, NoSnapshotShowsPartOfABatch) {
  std::atomic<int> writersRunning{kWriters};
  std::vector<std::thread> threads;
  for (int writer = 0; writer < kWriters; ++writer) {
    threads.emplace_back([&, writer] {
      const char tag = static_cast<char>('A' + writer);
      std::vector<std::string> keys;
      for (int i = 0; i < kKeysPerBatch; ++i)
        keys.push_back(std::string(1, tag) + std::to_string(i));
      for (int batch = 0; batch < kBatchesPerWriter; ++batch) {
        const std::string item = std::string(1, tag) + ":" + std::to_string(batch) + "\0"s;
        insertBatch("shared", keys, std::vector<std::string>(kKeysPerBatch, item));
      }
      writersRunning.fetch_sub(1);
    });
  }
  threads.emplace_back([&] {
    while (writersRunning.load() > 0) {
      api.deleteHash("shared");
      std::this_thread::yield();
    }
  });
  std::string failures[2];
  for (std::string& failure : failures) {
    threads.emplace_back([&] {
      ArrayVariable keys;
      ArrayVariable items;
      while (writersRunning.load() > 0 && failure.empty()) {
        api.getItems("shared", &keys.handle, &items.handle);
        failure = describeTornSnapshot(runtime.arrayStrings(keys.handle),
                                       runtime.arrayStrings(items.handle));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace dorvaneu_test
