// tByteTree: a B+tree of distinct byte-string keys in unsigned byte order (a
// prefix first), each key with a fixed-size payload. The base of tByteSet
// (no payload) and tByteMap (an item per key).
//
// Layout:
//  - leaves hold their keys as 16-byte slots (key_slot.h), in order, with
//    the payloads in an array beside them, and are linked both ways, so an
//    ordered walk is one pass over the leaves;
//  - inner nodes hold `count` children and count - 1 separators: child i
//    holds the keys k with separator[i - 1] <= k < separator[i]. A
//    separator is the shortest prefix of the first key on its right that
//    still sorts after the last key on its left, so it is nearly always a
//    short key; inner nodes own their separators.
//
// Guarantees:
//  - look-ups take std::string_view and allocate nothing; so does inserting
//    a key that is present;
//  - an insertion allocates everything it needs (the key's block, the new
//    nodes of every split and a long separator) before it changes
//    anything: when memory is refused it throws std::bad_alloc and the tree
//    is exactly as it was;
//  - a removal allocates nothing and never fails. An emptied node is taken
//    out; a node that fits into three quarters of one node together with a
//    neighbour is merged into it (the gap between the split and the merge
//    points keeps a key added and removed at a boundary from splitting and
//    merging each time). An emptied tree holds no memory at all. What a
//    removal unlinks goes into a tReleaseBin, freed by its owner later.
//
// Not thread-safe: the registries hold their lock around every call.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "container/key_slot.h"
#include "container/release_bin.h"

namespace nDORVANE100 {

// The payload of a set's keys: nothing.
struct tNoPayload {
  static void* heapBlock() { return nullptr; }
};

// Node size in bytes, chosen by measurement (bench/README.md, "Node size of
// the containers").
inline constexpr size_t kTreeNodeBytes = 1024;

template <typename tPayload, size_t kNodeBytes = kTreeNodeBytes>
class tByteTree {
  static_assert(std::is_trivially_copyable_v<tPayload>,
                "payloads move between nodes as plain bytes");

 public:
  tByteTree() = default;
  ~tByteTree() { destroy(); }
  tByteTree(const tByteTree&) = delete;
  tByteTree& operator=(const tByteTree&) = delete;
  tByteTree(tByteTree&& other) noexcept
      : root(std::exchange(other.root, nullptr)), count(std::exchange(other.count, 0)) {}
  tByteTree& operator=(tByteTree&& other) noexcept {
    if (this != &other) {
      destroy();
      root = std::exchange(other.root, nullptr);
      count = std::exchange(other.count, 0);
    }
    return *this;
  }

  size_t size() const { return count; }
  bool empty() const { return count == 0; }

  // The payload of `key`, or null when the key is absent.
  tPayload* findPayload(std::string_view key) { return findBelow(root, key); }
  const tPayload* findPayload(std::string_view key) const {
    return findBelow(static_cast<const tNode*>(root), key);
  }

  // Adds `key` with `payload` when the key is absent; a present key keeps
  // its payload. Answers the key's payload and whether it was added. Throws
  // std::bad_alloc, changing nothing, when memory is refused; the payload
  // then still belongs to the caller.
  std::pair<tPayload*, bool> insert(std::string_view key, const tPayload& payload);

  // Removes `key` with its payload, handing their heap blocks and every
  // node that the removal empties or merges away to `released`. When
  // `removed` is given, the payload goes there instead, with what it owns.
  // True when the key was present.
  bool erase(std::string_view key, tReleaseBin& released, tPayload* removed = nullptr);

  // Calls visit(key, payload) for every key in ascending order.
  template <typename tVisit>
  void forEach(tVisit&& visit) const {
    if (root == nullptr) return;
    char buffer[16];
    for (const tLeaf* leaf = firstLeafBelow(root); leaf != nullptr; leaf = leaf->next) {
      for (size_t i = 0; i < leaf->count; ++i)
        visit(slotKey(leaf->keys[i], buffer), *payloadAt(leaf, i));
    }
  }

  // How many keys a leaf holds at most. For tests.
  static constexpr size_t keysPerLeaf() { return kLeafCapacity; }

  // The number of nodes: what the tree holds besides its keys' and
  // payloads' own blocks. For tests.
  size_t nodeCount() const { return root == nullptr ? 0 : nodesBelow(root); }

  // Checks the tree's structure for tests: every key slot in its proper
  // form, every leaf at the same depth and holding at least one key, every
  // inner node at least one child (the root two), the keys ascending along
  // the leaf chain, which links the leaves in the tree's order both ways,
  // each separator above the keys on its left and at most the first on its
  // right, and the leaves' counts adding up to size(). Answers which rule
  // is broken, or nothing when the tree is sound.
  std::string_view verify() const;

 private:
  static constexpr bool kHasPayload = !std::is_same_v<tPayload, tNoPayload>;
  static constexpr size_t kNodeHeaderBytes = 8;
  static constexpr size_t kLeafCapacity = (kNodeBytes - kNodeHeaderBytes - 2 * sizeof(void*)) /
                                          (sizeof(tKeySlot) + (kHasPayload ? sizeof(tPayload) : 0));
  // children: 8 bytes each; separators: one fewer, 16 bytes each.
  static constexpr size_t kInnerCapacity =
      (kNodeBytes - kNodeHeaderBytes + sizeof(tKeySlot)) / (sizeof(void*) + sizeof(tKeySlot));
  static constexpr size_t kLeafMergeLimit = kLeafCapacity * 3 / 4;
  static constexpr size_t kInnerMergeLimit = kInnerCapacity * 3 / 4;
  // Levels of nodes, the leaves' included: a tree of this height would hold
  // more keys than any memory can (insert refuses to grow past it).
  static constexpr size_t kMaxHeight = 32;
  static_assert(kLeafCapacity >= 4 && kInnerCapacity >= 4, "nodes too small to split");
  static_assert(kLeafCapacity < 65536 && kInnerCapacity < 65536, "counts are 16-bit");
  // A removal unlinks at most two blocks per level (an emptied or merged
  // node and a separator; the nodes a shrinking root hands over to its only
  // child count among them) besides the key's block and the payload's.
  static_assert(tReleaseBin::kCapacity >= 2 * kMaxHeight + 2,
                "a release bin holds what the deepest removal unlinks");

  struct tNode {
    uint16_t count;  // keys of a leaf, children of an inner node
    bool leaf;
  };
  struct tLeaf : tNode {
    tLeaf* prev;
    tLeaf* next;
    tKeySlot keys[kLeafCapacity];
    std::array<tPayload, kHasPayload ? kLeafCapacity : 0> payloads;
  };
  struct tInner : tNode {
    tKeySlot separators[kInnerCapacity - 1];
    tNode* children[kInnerCapacity];
  };
  static_assert(sizeof(tLeaf) <= kNodeBytes && sizeof(tInner) <= kNodeBytes,
                "the capacities must keep every node within kNodeBytes");

  // tTarget (a node or a payload), const when tNodeType is.
  template <typename tNodeType, typename tTarget>
  using tAsConstAs = std::conditional_t<std::is_const_v<tNodeType>, const tTarget, tTarget>;

  // Where a key is or would be: the inner nodes from the root down with the
  // child taken in each, and the position in the leaf.
  struct tPath {
    tInner* inner[kMaxHeight];
    size_t child[kMaxHeight];
    size_t depth = 0;
    tLeaf* leaf = nullptr;
    size_t position = 0;
    bool found = false;
  };

  // What one insertion allocates at most: the key's block, the new leaf, a
  // new inner node for each inner level of the grown tree (the new root
  // among them; kMaxHeight - 1 at most, since the leaves take one level)
  // and a long separator's block.
  static constexpr size_t kMostInsertionBlocks = 1 + 1 + (kMaxHeight - 1) + 1;

  // Blocks allocated for an insertion that are not yet part of the tree;
  // freed when the insertion throws before it is committed.
  class tPending {
   public:
    tPending() = default;
    ~tPending() {
      for (size_t i = 0; i < taken; ++i) ::operator delete(blocks[i]);
    }
    tPending(const tPending&) = delete;
    tPending& operator=(const tPending&) = delete;
    void* allocate(size_t bytes) {
      void* block = ::operator new(bytes);
      blocks[taken++] = block;
      return block;
    }
    // next() hands out, in order, the blocks allocated after this call.
    void startNodes() { used = taken; }
    void* next() { return blocks[used++]; }
    void commit() { taken = 0; }

   private:
    void* blocks[kMostInsertionBlocks] = {};
    size_t taken = 0;
    size_t used = 0;
  };

  // A leaf entry's payload, const when the leaf is; a set's keys all share
  // one empty payload.
  template <typename tLeafType>
  static tAsConstAs<tLeafType, tPayload>* payloadAt(tLeafType* leaf, size_t i) {
    if constexpr (kHasPayload) {
      return &leaf->payloads[i];
    } else {
      static tPayload none;
      return &none;
    }
  }

  // insert's way when the leaf is full; `pending` holds the key's block.
  tPayload* splitAndInsert(const tPath& path, tPending& pending, const tKeySlot& slot,
                           const tPayload& payload);

  // Asks for every cache line of the node at `node` at once, as soon as its
  // address is known and before its header is read: the lines, the
  // header's among them, then arrive together, instead of the header first
  // and the slots that its count covers one cache miss later. A node need
  // not start on a line, so its last byte's line is asked for too.
  static void prefetchNode(const tNode* node) {
    const auto* bytes = reinterpret_cast<const char*>(node);
    for (size_t offset = 0; offset < kNodeBytes; offset += 64) __builtin_prefetch(bytes + offset);
    __builtin_prefetch(bytes + kNodeBytes - 1);
  }

  static size_t leafLowerBound(const tLeaf* leaf, const tProbe& probe) {
    return slotsBefore<false>(leaf->keys, leaf->count, probe);
  }

  // The child that holds `probe`: the number of separators at or below it.
  static size_t innerChild(const tInner* inner, const tProbe& probe) {
    return slotsBefore<true>(inner->separators, inner->count - 1u, probe);
  }

  static bool holdsAt(const tLeaf* leaf, size_t position, const tProbe& probe) {
    return position < leaf->count && compareKey(probe, leaf->keys[position]) == 0;
  }

  // The leaf below `top` that holds `probe` or would, const when `top` is;
  // calls passed(inner, child) for each inner node on the way down with the
  // child taken there.
  template <typename tNodeType, typename tPassed>
  static tAsConstAs<tNodeType, tLeaf>* leafBelow(tNodeType* top, const tProbe& probe,
                                                 tPassed&& passed) {
    tNodeType* node = top;
    prefetchNode(node);
    while (!node->leaf) {
      auto* inner = static_cast<tAsConstAs<tNodeType, tInner>*>(node);
      const size_t child = innerChild(inner, probe);
      passed(inner, child);
      node = inner->children[child];
      prefetchNode(node);
    }
    return static_cast<tAsConstAs<tNodeType, tLeaf>*>(node);
  }

  // The payload of `key` below `top` (null for an empty tree), const when
  // `top` is; null when the key is absent.
  template <typename tNodeType>
  static tAsConstAs<tNodeType, tPayload>* findBelow(tNodeType* top, std::string_view key) {
    if (top == nullptr) return nullptr;
    const tProbe probe(key);
    auto* leaf = leafBelow(top, probe, [](const tInner*, size_t) {});
    const size_t position = leafLowerBound(leaf, probe);
    return holdsAt(leaf, position, probe) ? payloadAt(leaf, position) : nullptr;
  }

  // Where `probe` is or would be in the tree, which is not empty.
  void descend(const tProbe& probe, tPath& path) {
    path.leaf = leafBelow(root, probe, [&](tInner* inner, size_t child) {
      path.inner[path.depth] = inner;
      path.child[path.depth] = child;
      ++path.depth;
    });
    path.position = leafLowerBound(path.leaf, probe);
    path.found = holdsAt(path.leaf, path.position, probe);
  }

  static tLeaf* newLeaf(void* block) {
    auto* leaf = new (block) tLeaf;
    leaf->count = 0;
    leaf->leaf = true;
    leaf->prev = nullptr;
    leaf->next = nullptr;
    return leaf;
  }
  static tInner* newInner(void* block) {
    auto* inner = new (block) tInner;
    inner->count = 0;
    inner->leaf = false;
    return inner;
  }

  // The separator between `left` and `right` (left < right): the shortest
  // prefix of right that sorts after left; a short right key's bytes are
  // written into `rightBuffer`.
  static std::string_view separatorText(const tKeySlot& left, const tKeySlot& right,
                                        char (&rightBuffer)[16]) {
    char leftBuffer[16];
    const std::string_view leftKey = slotKey(left, leftBuffer);
    const std::string_view rightKey = slotKey(right, rightBuffer);
    size_t common = 0;
    while (common < leftKey.size() && common < rightKey.size() &&
           leftKey[common] == rightKey[common]) {
      ++common;
    }
    // right is longer than the common part: left < right and they agree up
    // to `common`, so right has a byte there.
    return rightKey.substr(0, common + 1);
  }

  static void insertIntoLeaf(tLeaf* leaf, size_t position, const tKeySlot& key,
                             const tPayload& payload) {
    const size_t after = leaf->count - position;
    std::memmove(leaf->keys + position + 1, leaf->keys + position, after * sizeof(tKeySlot));
    if constexpr (kHasPayload) {
      std::memmove(leaf->payloads.data() + position + 1, leaf->payloads.data() + position,
                   after * sizeof(tPayload));
      leaf->payloads[position] = payload;
    }
    leaf->keys[position] = key;
    ++leaf->count;
  }

  // Puts `separator` and, right of it, `child` into `inner` after the
  // child at `at`; the node has room.
  static void insertIntoInner(tInner* inner, size_t at, const tKeySlot& separator, tNode* child) {
    const size_t separatorsAfter = inner->count - 1u - at;
    std::memmove(inner->separators + at + 1, inner->separators + at,
                 separatorsAfter * sizeof(tKeySlot));
    inner->separators[at] = separator;
    std::copy_backward(inner->children + at + 1, inner->children + inner->count,
                       inner->children + inner->count + 1);
    inner->children[at + 1] = child;
    ++inner->count;
  }

  // Splits the full `leaf` with `key` added at `position`: the left part
  // keeps `leftCount` entries, `right` (fresh) takes the rest. Answers the
  // new key's payload.
  static tPayload* splitLeaf(tLeaf* leaf, tLeaf* right, size_t position, size_t leftCount,
                             const tKeySlot& key, const tPayload& payload) {
    tKeySlot keys[kLeafCapacity + 1];
    std::array<tPayload, kHasPayload ? kLeafCapacity + 1 : 0> payloads;
    std::memcpy(keys, leaf->keys, position * sizeof(tKeySlot));
    keys[position] = key;
    std::memcpy(keys + position + 1, leaf->keys + position,
                (kLeafCapacity - position) * sizeof(tKeySlot));
    if constexpr (kHasPayload) {
      std::memcpy(payloads.data(), leaf->payloads.data(), position * sizeof(tPayload));
      payloads[position] = payload;
      std::memcpy(payloads.data() + position + 1, leaf->payloads.data() + position,
                  (kLeafCapacity - position) * sizeof(tPayload));
    }
    const size_t rightCount = kLeafCapacity + 1 - leftCount;
    std::memcpy(leaf->keys, keys, leftCount * sizeof(tKeySlot));
    std::memcpy(right->keys, keys + leftCount, rightCount * sizeof(tKeySlot));
    if constexpr (kHasPayload) {
      std::memcpy(leaf->payloads.data(), payloads.data(), leftCount * sizeof(tPayload));
      std::memcpy(right->payloads.data(), payloads.data() + leftCount,
                  rightCount * sizeof(tPayload));
    }
    leaf->count = static_cast<uint16_t>(leftCount);
    right->count = static_cast<uint16_t>(rightCount);
    right->next = leaf->next;
    right->prev = leaf;
    if (leaf->next != nullptr) leaf->next->prev = right;
    leaf->next = right;
    return position < leftCount ? payloadAt(leaf, position)
                                : payloadAt(right, position - leftCount);
  }

  // Splits the full `inner` with `separator` and `child` added after the
  // child at `at`: the left part keeps `leftChildren` children, `right`
  // (fresh) takes the rest. Answers the separator that now parts them.
  static tKeySlot splitInner(tInner* inner, tInner* right, size_t at, size_t leftChildren,
                             const tKeySlot& separator, tNode* child) {
    tKeySlot separators[kInnerCapacity];
    tNode* children[kInnerCapacity + 1];
    std::memcpy(separators, inner->separators, at * sizeof(tKeySlot));
    separators[at] = separator;
    std::memcpy(separators + at + 1, inner->separators + at,
                (kInnerCapacity - 1 - at) * sizeof(tKeySlot));
    std::copy(inner->children, inner->children + at + 1, children);
    children[at + 1] = child;
    std::copy(inner->children + at + 1, inner->children + kInnerCapacity, children + at + 2);
    const size_t rightChildren = kInnerCapacity + 1 - leftChildren;
    std::memcpy(inner->separators, separators, (leftChildren - 1) * sizeof(tKeySlot));
    std::copy(children, children + leftChildren, inner->children);
    std::memcpy(right->separators, separators + leftChildren,
                (rightChildren - 1) * sizeof(tKeySlot));
    std::copy(children + leftChildren, children + kInnerCapacity + 1, right->children);
    inner->count = static_cast<uint16_t>(leftChildren);
    right->count = static_cast<uint16_t>(rightChildren);
    return separators[leftChildren - 1];
  }

  // Takes child `at` out of `inner`, with the separator on its left (or, for
  // the first child, on its right).
  static void removeChild(tInner* inner, size_t at, tReleaseBin& released) {
    if (inner->count > 1) {
      const size_t separator = at > 0 ? at - 1 : 0;
      released.add(inner->separators[separator].heapBlock());
      std::memmove(inner->separators + separator, inner->separators + separator + 1,
                   (inner->count - 2u - separator) * sizeof(tKeySlot));
    }
    std::copy(inner->children + at + 1, inner->children + inner->count, inner->children + at);
    --inner->count;
  }

  static void unlink(tLeaf* leaf) {
    if (leaf->prev != nullptr) leaf->prev->next = leaf->next;
    if (leaf->next != nullptr) leaf->next->prev = leaf->prev;
  }

  // Merges child at + 1 of `parent` into child at, when both together fit
  // under the merge limit. True when merged.
  static bool mergeChildren(tInner* parent, size_t at, tReleaseBin& released) {
    tNode* left = parent->children[at];
    tNode* right = parent->children[at + 1];
    if (left->leaf) {
      auto* a = static_cast<tLeaf*>(left);
      auto* b = static_cast<tLeaf*>(right);
      if (a->count + b->count > kLeafMergeLimit) return false;
      std::memcpy(a->keys + a->count, b->keys, b->count * sizeof(tKeySlot));
      if constexpr (kHasPayload) {
        std::memcpy(a->payloads.data() + a->count, b->payloads.data(), b->count * sizeof(tPayload));
      }
      a->count = static_cast<uint16_t>(a->count + b->count);
      unlink(b);
      released.add(parent->separators[at].heapBlock());
    } else {
      auto* a = static_cast<tInner*>(left);
      auto* b = static_cast<tInner*>(right);
      if (a->count + b->count > kInnerMergeLimit) return false;
      // The parent's separator comes down between the two halves.
      a->separators[a->count - 1] = parent->separators[at];
      std::memcpy(a->separators + a->count, b->separators, (b->count - 1u) * sizeof(tKeySlot));
      std::copy(b->children, b->children + b->count, a->children + a->count);
      a->count = static_cast<uint16_t>(a->count + b->count);
    }
    std::memmove(parent->separators + at, parent->separators + at + 1,
                 (parent->count - 2u - at) * sizeof(tKeySlot));
    std::copy(parent->children + at + 2, parent->children + parent->count,
              parent->children + at + 1);
    --parent->count;
    released.add(right);
    return true;
  }

  // After a removal from the leaf of `path`: takes out emptied nodes and
  // merges small neighbours, from the leaf up while something changed.
  void rebalance(const tPath& path, tReleaseBin& released) {
    tNode* node = path.leaf;
    for (size_t level = path.depth; level > 0; --level) {
      tInner* parent = path.inner[level - 1];
      const size_t at = path.child[level - 1];
      if (node->count == 0) {
        if (node->leaf) unlink(static_cast<tLeaf*>(node));
        removeChild(parent, at, released);
        released.add(node);
      } else if (parent->count < 2 || !mergeChildren(parent, at > 0 ? at - 1 : at, released)) {
        return;
      }
      node = parent;
    }
    // The root: an empty one goes, an inner one with a single child hands
    // the root over to it.
    while (root != nullptr && (root->count == 0 || (!root->leaf && root->count == 1))) {
      tNode* old = root;
      root = root->count == 0 ? nullptr : static_cast<tInner*>(root)->children[0];
      released.add(old);
    }
  }

  // Calls visit(node) for every node below and including `top`, children
  // before their parent, so that visit may free what it is given.
  template <typename tVisit>
  static void forEachNode(tNode* top, tVisit&& visit) {
    if (top->leaf) {
      visit(top);
      return;
    }
    tInner* stack[kMaxHeight];
    size_t next[kMaxHeight];
    stack[0] = static_cast<tInner*>(top);
    next[0] = 0;
    size_t depth = 1;
    while (depth > 0) {
      tInner* inner = stack[depth - 1];
      if (next[depth - 1] == inner->count) {
        visit(inner);
        --depth;
        continue;
      }
      tNode* child = inner->children[next[depth - 1]++];
      if (child->leaf) {
        visit(child);
      } else {
        stack[depth] = static_cast<tInner*>(child);
        next[depth] = 0;
        ++depth;
      }
    }
  }

  static const tLeaf* firstLeafBelow(const tNode* top) {
    while (!top->leaf) top = static_cast<const tInner*>(top)->children[0];
    return static_cast<const tLeaf*>(top);
  }

  static size_t nodesBelow(tNode* top) {
    size_t nodes = 0;
    forEachNode(top, [&](tNode*) { ++nodes; });
    return nodes;
  }

  // verify()'s parts.
  static bool slotIsSound(const tKeySlot& slot) {
    // A short slot's length byte is checked before its bytes are read.
    if (!slot.isLong() && (slot.low & 0xFF) > kShortKeyLength) return false;
    char buffer[16];
    const std::string_view key = slotKey(slot, buffer);
    if (slot.isLong() && key.size() <= kShortKeyLength) return false;
    const tProbe again(key);
    return again.high == slot.high && (slot.isLong() || again.low == slot.low);
  }
  // Negative, zero or positive as the key of `left` sorts before, equal to
  // or after the key of `right`.
  static int compareSlots(const tKeySlot& left, const tKeySlot& right) {
    char buffer[16];
    return compareKey(tProbe(slotKey(left, buffer)), right);
  }
  // The levels from `top` down to its first leaf.
  static size_t heightBelow(const tNode* top) {
    size_t levels = 1;
    for (; !top->leaf; ++levels) top = static_cast<const tInner*>(top)->children[0];
    return levels;
  }
  static const tKeySlot& firstKeyBelow(const tNode* top) { return firstLeafBelow(top)->keys[0]; }
  static const tKeySlot& lastKeyBelow(const tNode* top) {
    while (!top->leaf) {
      const auto* inner = static_cast<const tInner*>(top);
      top = inner->children[inner->count - 1];
    }
    const auto* leaf = static_cast<const tLeaf*>(top);
    return leaf->keys[leaf->count - 1];
  }
  // `previous`: the leaf before it on the chain, or null.
  static std::string_view verifyLeaf(const tLeaf* leaf, const tLeaf* previous) {
    if (leaf->count == 0 || leaf->count > kLeafCapacity) return "a leaf's count";
    // Each key after the one before it, the previous leaf's last included.
    const tKeySlot* before = previous != nullptr ? &previous->keys[previous->count - 1] : nullptr;
    for (size_t i = 0; i < leaf->count; ++i) {
      if (!slotIsSound(leaf->keys[i])) return "a key's slot";
      if (before != nullptr && compareSlots(*before, leaf->keys[i]) >= 0)
        return "keys out of order along the leaf chain";
      before = &leaf->keys[i];
    }
    return {};
  }
  static std::string_view verifyInner(const tInner* inner) {
    if (inner->count == 0 || inner->count > kInnerCapacity) return "an inner node's count";
    const size_t height = heightBelow(inner->children[0]);
    for (size_t i = 0; i < inner->count; ++i) {
      if (heightBelow(inner->children[i]) != height) return "leaves at different depths";
      if (i + 1 == inner->count) break;
      const tKeySlot& separator = inner->separators[i];
      if (!slotIsSound(separator)) return "a separator's slot";
      if (compareSlots(lastKeyBelow(inner->children[i]), separator) >= 0)
        return "a separator at or below a key on its left";
      if (compareSlots(separator, firstKeyBelow(inner->children[i + 1])) > 0)
        return "a separator above the first key on its right";
    }
    return {};
  }

  static void destroyNode(tNode* node) {
    if (node->leaf) {
      auto* leaf = static_cast<tLeaf*>(node);
      for (size_t i = 0; i < leaf->count; ++i) {
        ::operator delete(leaf->keys[i].heapBlock());
        ::operator delete(payloadAt(leaf, i)->heapBlock());
      }
    } else {
      auto* inner = static_cast<tInner*>(node);
      for (size_t i = 0; i + 1 < inner->count; ++i)
        ::operator delete(inner->separators[i].heapBlock());
    }
    ::operator delete(node);
  }

  void destroy() {
    if (root != nullptr) forEachNode(root, destroyNode);
    root = nullptr;
    count = 0;
  }

  tNode* root = nullptr;
  size_t count = 0;
};

template <typename tPayload, size_t kNodeBytes>
std::pair<tPayload*, bool> tByteTree<tPayload, kNodeBytes>::insert(std::string_view key,
                                                                   const tPayload& payload) {
  const tProbe probe(key);
  tPath path;
  if (root != nullptr) {
    descend(probe, path);
    if (path.found) return {payloadAt(path.leaf, path.position), false};
  }
  tPending pending;
  tLongKey* keyBlock = nullptr;
  if (probe.isLong()) keyBlock = copyLongKey(pending.allocate(longKeyBytes(key)), key);
  const tKeySlot slot = keySlot(probe, keyBlock);
  tPayload* inserted = nullptr;
  if (path.leaf == nullptr) {  // the tree is empty: nothing was descended
    tLeaf* leaf = newLeaf(pending.allocate(sizeof(tLeaf)));
    pending.commit();
    insertIntoLeaf(leaf, 0, slot, payload);
    root = leaf;
    inserted = payloadAt(leaf, 0);
  } else if (path.leaf->count < kLeafCapacity) {
    pending.commit();
    insertIntoLeaf(path.leaf, path.position, slot, payload);
    inserted = payloadAt(path.leaf, path.position);
  } else {
    inserted = splitAndInsert(path, pending, slot, payload);
  }
  ++count;
  return {inserted, true};
  // The analyser loses the key's block once its address is packed into the
  // slot's integer word (key_slot.h); the slot in the leaf owns it.
}  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)

template <typename tPayload, size_t kNodeBytes>
tPayload* tByteTree<tPayload, kNodeBytes>::splitAndInsert(const tPath& path, tPending& pending,
                                                          const tKeySlot& slot,
                                                          const tPayload& payload) {
  // The leaf splits, and so does every full inner node above it; when all
  // of them are full, the tree grows a new root. Everything is allocated
  // before any node changes.
  size_t fullAbove = 0;
  while (fullAbove < path.depth &&
         path.inner[path.depth - 1 - fullAbove]->count == kInnerCapacity) {
    ++fullAbove;
  }
  const bool newRoot = fullAbove == path.depth;
  if (newRoot && path.depth + 1 >= kMaxHeight) throw std::bad_alloc();
  pending.startNodes();
  pending.allocate(sizeof(tLeaf));
  for (size_t i = 0; i < fullAbove + (newRoot ? 1 : 0); ++i) pending.allocate(sizeof(tInner));

  // Keys added in ascending order fill the nodes on the right edge
  // completely instead of leaving every node half full.
  tLeaf* leaf = path.leaf;
  const bool rightEdge = leaf->next == nullptr && path.position == leaf->count;
  const size_t leftCount = rightEdge ? kLeafCapacity : (kLeafCapacity + 1) / 2;
  auto entry = [&](size_t i) -> const tKeySlot& {
    if (i < path.position) return leaf->keys[i];
    if (i == path.position) return slot;
    return leaf->keys[i - 1];
  };
  char separatorBuffer[16];
  const std::string_view separatorKey =
      separatorText(entry(leftCount - 1), entry(leftCount), separatorBuffer);
  const tProbe separatorProbe(separatorKey);
  tLongKey* separatorBlock = nullptr;
  if (separatorProbe.isLong()) {
    separatorBlock = copyLongKey(pending.allocate(longKeyBytes(separatorKey)), separatorKey);
  }
  const tKeySlot separator = keySlot(separatorProbe, separatorBlock);

  // From here on nothing can fail; every pending block becomes part of
  // the tree.
  pending.commit();
  tLeaf* rightLeaf = newLeaf(pending.next());
  tPayload* inserted = splitLeaf(leaf, rightLeaf, path.position, leftCount, slot, payload);
  tKeySlot upSeparator = separator;
  tNode* upChild = rightLeaf;
  size_t level = path.depth;
  for (; level > 0; --level) {
    tInner* inner = path.inner[level - 1];
    const size_t at = path.child[level - 1];
    if (inner->count < kInnerCapacity) {
      insertIntoInner(inner, at, upSeparator, upChild);
      break;
    }
    tInner* rightInner = newInner(pending.next());
    const size_t leftChildren = rightEdge ? kInnerCapacity : (kInnerCapacity + 1) / 2;
    upSeparator = splitInner(inner, rightInner, at, leftChildren, upSeparator, upChild);
    upChild = rightInner;
  }
  if (level == 0) {
    tInner* top = newInner(pending.next());
    top->count = 2;
    top->children[0] = root;
    top->children[1] = upChild;
    top->separators[0] = upSeparator;
    root = top;
  }
  return inserted;
}

template <typename tPayload, size_t kNodeBytes>
std::string_view tByteTree<tPayload, kNodeBytes>::verify() const {
  if (root == nullptr) return count == 0 ? std::string_view() : "an empty tree counts keys";
  if (!root->leaf && root->count < 2) return "an inner root with fewer than two children";
  // forEachNode meets the leaves in the tree's order, each node after its
  // children: the chain is followed alongside, and an inner node is checked
  // once its leaves are.
  const tLeaf* chained = firstLeafBelow(root);
  const tLeaf* previous = nullptr;
  size_t keys = 0;
  std::string_view broken;
  forEachNode(root, [&](const tNode* node) {
    if (!broken.empty()) return;
    if (!node->leaf) {
      broken = verifyInner(static_cast<const tInner*>(node));
      return;
    }
    const auto* leaf = static_cast<const tLeaf*>(node);
    if (leaf != chained || leaf->prev != previous) {
      broken = "the leaf chain";
      return;
    }
    broken = verifyLeaf(leaf, previous);
    keys += leaf->count;
    previous = leaf;
    chained = leaf->next;
  });
  if (!broken.empty()) return broken;
  if (chained != nullptr) return "the leaf chain";
  return keys == count ? std::string_view() : "the leaves' counts against size()";
}

template <typename tPayload, size_t kNodeBytes>
bool tByteTree<tPayload, kNodeBytes>::erase(std::string_view key, tReleaseBin& released,
                                            tPayload* removed) {
  if (root == nullptr) return false;
  tPath path;
  descend(tProbe(key), path);
  if (!path.found) return false;
  tLeaf* leaf = path.leaf;
  const size_t position = path.position;
  released.add(leaf->keys[position].heapBlock());
  const size_t after = leaf->count - 1u - position;
  std::memmove(leaf->keys + position, leaf->keys + position + 1, after * sizeof(tKeySlot));
  if constexpr (kHasPayload) {
    if (removed != nullptr) {
      *removed = leaf->payloads[position];
    } else {
      released.add(leaf->payloads[position].heapBlock());
    }
    std::memmove(leaf->payloads.data() + position, leaf->payloads.data() + position + 1,
                 after * sizeof(tPayload));
  }
  --leaf->count;
  --count;
  rebalance(path, released);
  return true;
}

}  // namespace nDORVANE100
