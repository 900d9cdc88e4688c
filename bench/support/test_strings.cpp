#include "support/test_strings.h"

#include <random>

namespace dorvaneu_bench {
namespace {

// A bijection on 64-bit values (the finaliser of splitmix64): neighbouring
// indices give unrelated, still distinct, values.
uint64_t scramble(uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr uint64_t kAlphabetSize = sizeof(kAlphabet) - 1;

}  // namespace

std::string testString(uint64_t index) {
  // 62^11 exceeds 2^64, so twelve base-62 digits write every value apart.
  uint64_t value = scramble(index);
  std::string text(kTestStringLength, '0');
  for (size_t position = kTestStringLength; position-- > 0;) {
    text[position] = kAlphabet[value % kAlphabetSize];
    value /= kAlphabetSize;
  }
  return text;
}

std::vector<std::string> testStrings(uint64_t first, uint64_t count) {
  std::vector<std::string> strings;
  strings.reserve(count);
  for (uint64_t i = 0; i < count; ++i) strings.push_back(testString(first + i));
  return strings;
}

std::string testItem(std::string_view key) {
  std::string item;
  while (item.size() < kTestItemLength) item.append(key);
  item.resize(kTestItemLength);
  return item;
}

std::vector<std::string> probeStrings(uint64_t first, uint64_t count, size_t probeCount) {
  std::mt19937_64 generator(12345);
  std::uniform_int_distribution<uint64_t> pick(0, count - 1);
  std::vector<std::string> probes;
  probes.reserve(probeCount);
  for (size_t i = 0; i < probeCount; ++i) probes.push_back(testString(first + pick(generator)));
  return probes;
}

}  // namespace dorvaneu_bench
