#include "support/set_data.h"

#include "support/test_strings.h"

namespace dorvaneu_bench {
namespace {

// Distinct numbers spread over the whole 32-bit range (an odd multiplier
// permutes it), so that their decimal texts have every length.
uint32_t testNumber(uint64_t index) { return static_cast<uint32_t>(index * 2654435761u); }

}  // namespace

const SetExports& setExports() {
  static const SetExports exports;
  return exports;
}

SetData::SetData(size_t size)
    : name("set." + std::to_string(size)),
      hits(probeStrings(0, size, kSetProbeCount)),
      misses(probeStrings(kAbsentIndexBase, size, kSetProbeCount)),
      fresh(testStrings(kAbsentIndexBase * 2, kSetFreshCount)) {
  for (const std::string& text : testStrings(0, size)) {
    setExports().insert(name.c_str(), text.c_str());
    baseline.insert(text);
  }
}

NumberSetData::NumberSetData(size_t size) : name("numbers." + std::to_string(size)) {
  for (uint64_t i = 0; i < size; ++i) {
    setExports().insertNumber(name.c_str(), testNumber(i));
    baseline.insert(testNumber(i));
  }
  uint64_t state = 12345;
  for (size_t i = 0; i < kSetProbeCount; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    probes.push_back(testNumber((state >> 33) % size));
  }
}

}  // namespace dorvaneu_bench
