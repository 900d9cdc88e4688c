// tByteSet: an ordered set of distinct byte strings (unsigned byte order, a
// prefix first), on tByteTree. What tByteTree guarantees holds here: queries
// and the insertion of a present string allocate nothing, a refused
// insertion changes nothing, a removal never fails and hands what it frees
// to a tReleaseBin.
#pragma once

#include <cstddef>
#include <string_view>

#include "container/byte_tree.h"
#include "container/release_bin.h"

namespace nDORVANE100 {

class tByteSet {
 public:
  size_t size() const { return tree.size(); }
  bool empty() const { return tree.empty(); }

  bool contains(std::string_view string) const { return tree.findPayload(string) != nullptr; }

  // True when `string` was added; false when it was present. Throws
  // std::bad_alloc, changing nothing, when memory is refused.
  bool insert(std::string_view string) { return tree.insert(string, tNoPayload{}).second; }

  // True when `string` was present; what it occupied goes to `released`.
  bool erase(std::string_view string, tReleaseBin& released) {
    return tree.erase(string, released);
  }

  // Calls visit(string) for every string in ascending order.
  template <typename tVisit>
  void forEach(tVisit&& visit) const {
    tree.forEach([&](std::string_view string, const tNoPayload&) { visit(string); });
  }

  size_t nodeCount() const { return tree.nodeCount(); }
  // The tree's structure checked (tByteTree::verify); for tests.
  std::string_view verify() const { return tree.verify(); }
  static constexpr size_t keysPerLeaf() { return tByteTree<tNoPayload>::keysPerLeaf(); }

 private:
  tByteTree<tNoPayload> tree;
};

}  // namespace nDORVANE100
