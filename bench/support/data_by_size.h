// The data of a benchmark family, built once per size and kept for the
// whole run: building a set or hash of 1e6 elements takes longer than
// measuring it, and every benchmark of that size shares it.
#pragma once

#include <cstddef>
#include <map>
#include <memory>

namespace dorvaneu_bench {

template <typename tData>
tData& dataBySize(size_t size) {
  static std::map<size_t, std::unique_ptr<tData>> cache;
  std::unique_ptr<tData>& data = cache[size];
  if (!data) data = std::make_unique<tData>(size);
  return *data;
}

}  // namespace dorvaneu_bench
