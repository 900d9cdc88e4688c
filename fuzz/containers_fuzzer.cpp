// Fuzz target: the ordered byte containers alone, driven by the input as a
// sequence of operations and checked against std::set and std::map.
//
// Keys are built from a few prefixes that end around the slot boundaries (7,
// 8, 15 and 16 bytes) followed by bytes of the input, so that keys share
// long prefixes, differ in their last byte or only in their length, and
// hold NUL and 0xFF bytes. Runs of consecutive keys grow the trees through
// splits of several levels, and removals shrink them through merges; the
// set uses small nodes so that short inputs already make deep trees. After
// every operation both trees must pass their structure check (verify). At
// the end of each input the containers are walked and compared whole, then
// emptied, and must hold no node and no page of items.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "container/byte_map.h"
#include "container/byte_tree.h"
#include "support/fuzz_check.h"
#include "support/input_reader.h"

namespace dorvaneu_fuzz {
namespace {

using nDORVANE100::tByteMap;
using nDORVANE100::tByteTree;
using nDORVANE100::tNoPayload;
using nDORVANE100::tReleaseBin;

using tSmallSet = tByteTree<tNoPayload, 160>;

constexpr int kMaxOperations = 256;
constexpr size_t kMaxKeyTail = 24;

const std::string kPrefixes[] = {
    "",
    std::string(7, 'p'),
    std::string(8, '\0'),
    std::string(15, '\xff'),
    std::string(16, 'q'),
    "abcdefghijklmnopqrstuvwxyz",
};
constexpr uint32_t kPrefixCount = sizeof(kPrefixes) / sizeof(kPrefixes[0]);

class ContainerRound {
 public:
  ContainerRound(const uint8_t* data, size_t size) : input(data, size) {}

  void run() {
    for (int i = 0; i < kMaxOperations && !input.exhausted(); ++i) step();
    checkWhole();
    emptyAndCheck();
  }

 private:
  std::string key() {
    std::string built = kPrefixes[input.choice(kPrefixCount)];
    const size_t cut = input.choice(static_cast<uint32_t>(built.size() + 1));
    built.resize(cut);
    return built + input.bytes(kMaxKeyTail);
  }

  void step() {
    switch (input.choice(8)) {
      case 0: {
        const std::string k = key();
        FUZZ_CHECK(set.insert(k, tNoPayload{}).second == setModel.insert(k).second,
                   "set insertion answered wrongly");
        break;
      }
      case 1: {
        // A run of keys that share a prefix and count up in their last
        // bytes: splits on the way.
        const std::string base = key();
        const uint32_t count = input.choice(64) + 1;
        for (uint32_t n = 0; n < count; ++n) {
          std::string k = base;
          k += static_cast<char>(n >> 4);
          k += static_cast<char>(n * 17);
          set.insert(k, tNoPayload{});
          setModel.insert(k);
        }
        break;
      }
      case 2: {
        const std::string k = key();
        tReleaseBin released;
        FUZZ_CHECK(set.erase(k, released) == (setModel.erase(k) == 1),
                   "set removal answered wrongly");
        break;
      }
      case 3: {
        // Remove a stretch of present keys: merges on the way.
        auto position = setModel.lower_bound(key());
        for (uint32_t n = input.choice(64); n > 0 && position != setModel.end(); --n) {
          tReleaseBin released;
          FUZZ_CHECK(set.erase(*position, released), "a present key could not be removed");
          position = setModel.erase(position);
        }
        break;
      }
      case 4: {
        const std::string k = key();
        FUZZ_CHECK((set.findPayload(k) != nullptr) == (setModel.count(k) == 1),
                   "set look-up answered wrongly");
        break;
      }
      case 5: {
        const std::string k = key();
        // Up to 255 bytes from the input, doubled when its first byte is
        // odd: items in the slot, in every size class of the pool, and in
        // blocks of their own.
        std::string item = input.bytes(255);
        if (!item.empty() && (static_cast<unsigned char>(item[0]) & 1) != 0) item += item;
        tReleaseBin released;
        map.insertOrAssign(k, item, released);
        mapModel[k] = item;
        break;
      }
      case 6: {
        const std::string k = key();
        tReleaseBin released;
        FUZZ_CHECK(map.erase(k, released) == (mapModel.erase(k) == 1),
                   "map removal answered wrongly");
        break;
      }
      default: {
        const std::string k = key();
        const auto* found = map.find(k);
        const auto expected = mapModel.find(k);
        FUZZ_CHECK((found != nullptr) == (expected != mapModel.end()),
                   "map look-up answered wrongly");
        if (found != nullptr) {
          FUZZ_CHECK(found->view() == expected->second, "map look-up gave another item");
        }
        break;
      }
    }
    FUZZ_CHECK(set.size() == setModel.size() && map.size() == mapModel.size(),
               "a container counts other than its model");
    verifyTrees();
  }

  void verifyTrees() {
    const std::string_view setBroken = set.verify();
    FUZZ_CHECK(setBroken.empty(), "the set's tree is broken: %.*s",
               static_cast<int>(setBroken.size()), setBroken.data());
    const std::string_view mapBroken = map.verify();
    FUZZ_CHECK(mapBroken.empty(), "the map's tree is broken: %.*s",
               static_cast<int>(mapBroken.size()), mapBroken.data());
  }

  void checkWhole() {
    std::vector<std::string> keys;
    set.forEach([&](std::string_view k, const tNoPayload&) { keys.emplace_back(k); });
    FUZZ_CHECK(keys == std::vector<std::string>(setModel.begin(), setModel.end()),
               "the set walks other keys than its model");
    std::vector<std::pair<std::string, std::string>> pairs;
    map.forEach([&](std::string_view k, std::string_view item) { pairs.emplace_back(k, item); });
    FUZZ_CHECK(pairs == (std::vector<std::pair<std::string, std::string>>(mapModel.begin(),
                                                                          mapModel.end())),
               "the map walks other pairs than its model");
  }

  void emptyAndCheck() {
    for (const std::string& k : setModel) {
      tReleaseBin released;
      FUZZ_CHECK(set.erase(k, released), "a key of the model was missing from the set");
    }
    for (const auto& [k, item] : mapModel) {
      tReleaseBin released;
      FUZZ_CHECK(map.erase(k, released), "a key of the model was missing from the map");
    }
    FUZZ_CHECK(set.nodeCount() == 0 && map.nodeCount() == 0, "emptied containers keep nodes");
    FUZZ_CHECK(map.pageCount() == 0, "an emptied map keeps pages");
  }

  InputReader input;
  tSmallSet set;
  std::set<std::string> setModel;
  tByteMap map;
  std::map<std::string, std::string> mapModel;
};

}  // namespace
}  // namespace dorvaneu_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dorvaneu_fuzz::ContainerRound(data, size).run();
  return 0;
}
