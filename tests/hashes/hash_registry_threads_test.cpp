// Many threads on one hash: batch writers, deleters and snapshot readers.
// Every batch of one writer covers all of that writer's keys with one
// generation number, and the only deletion removes the whole hash, so a
// snapshot must show each writer's keys either not at all or all of them
// carrying the same generation. Anything else is a torn batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "hashes/hash_registry.h"

namespace nDORVANE100 {
namespace {

constexpr int kWriters = 4;
constexpr int kKeysPerBatch = 16;
constexpr int kBatchesPerWriter = 300;

std::string writerKey(int writer, int index) {
  return "w" + std::to_string(writer) + "k" + std::to_string(index);
}

// Checks one snapshot; returns an explanation of the first torn batch.
std::string tornBatch(const std::vector<std::string>& keys, const std::vector<std::string>& items) {
  if (keys.size() != items.size()) return "key and item counts differ";
  std::map<int, std::vector<std::string>> byWriter;
  for (size_t i = 0; i < keys.size(); ++i) {
    const int writer = keys[i].at(1) - '0';
    byWriter[writer].push_back(items[i]);
  }
  for (const auto& [writer, generations] : byWriter) {
    if (generations.size() != kKeysPerBatch) {
      return "writer " + std::to_string(writer) + " shows " + std::to_string(generations.size()) +
             " keys";
    }
    for (const std::string& generation : generations) {
      if (generation != generations.front()) {
        return "writer " + std::to_string(writer) + " mixes " + generations.front() + " and " +
               generation;
      }
    }
  }
  return {};
}

TEST(HashRegistryThreads, NoSnapshotShowsPartOfABatch) {
  tHashMapSingleton registry;
  std::atomic<int> writersRunning{kWriters};
  std::vector<std::thread> threads;

  for (int writer = 0; writer < kWriters; ++writer) {
    threads.emplace_back([&, writer] {
      std::vector<std::string> keys;
      for (int i = 0; i < kKeysPerBatch; ++i) keys.push_back(writerKey(writer, i));
      for (int batch = 0; batch < kBatchesPerWriter; ++batch) {
        // Reversed order every other batch, so that the walk order differs
        // from the stored order.
        std::vector<std::string> ordered = keys;
        if (batch % 2 == 1) std::reverse(ordered.begin(), ordered.end());
        registry.insertItems("shared", ordered,
                             std::vector<std::string>(kKeysPerBatch, "g" + std::to_string(batch)));
      }
      writersRunning.fetch_sub(1);
    });
  }
  threads.emplace_back([&] {
    while (writersRunning.load() > 0) {
      registry.deleteHash("shared");
      std::this_thread::yield();
    }
  });
  std::vector<std::string> readerFailures[2];
  for (auto& readerFailure : readerFailures) {
    threads.emplace_back([&, failuresOut = &readerFailure] {
      while (writersRunning.load() > 0) {
        std::vector<std::string> keys;
        std::vector<std::string> items;
        registry.getItems("shared", keys, items);
        const std::string torn = tornBatch(keys, items);
        if (!torn.empty()) failuresOut->push_back(torn);
        std::vector<std::string> names;
        registry.getMapNames(names);
        if (names.size() > 1) failuresOut->push_back("more than one hash listed");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (const auto& readerFailure : readerFailures) {
    EXPECT_TRUE(readerFailure.empty()) << readerFailure.front();
  }
  // After the last batch every writer's final generation is complete, unless
  // the deleter removed the hash afterwards; refill once to check the end state.
  for (int writer = 0; writer < kWriters; ++writer) {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeysPerBatch; ++i) keys.push_back(writerKey(writer, i));
    registry.insertItems("shared", keys, std::vector<std::string>(kKeysPerBatch, "last"));
  }
  std::vector<std::string> keys;
  std::vector<std::string> items;
  registry.getItems("shared", keys, items);
  EXPECT_EQ(keys.size(), size_t{kWriters * kKeysPerBatch});
  EXPECT_EQ(items, std::vector<std::string>(kWriters * kKeysPerBatch, "last"));
  EXPECT_TRUE(tornBatch(keys, items).empty());
}

}  // namespace
}  // namespace nDORVANE100
