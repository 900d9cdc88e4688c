#include "hashes/hash_registry.h"

#include <algorithm>
#include <string>
#include <utility>

#include "frame/generated_name.h"

namespace nDORVANE100 {
namespace {

// Runs `fill` on the named hash, looked up once whatever `fill` stores. A
// missing hash is built and filled completely before it enters the map, so an
// exhausted allocation leaves no half-built hash behind; it enters the map
// even when `fill` stored nothing. Called with the registry's lock held.
template <typename tFill>
void storeIntoHash(tHashMapSingleton::tHashes& hashes, std::string_view name, tFill&& fill) {
  auto position = hashes.lower_bound(name);
  if (position != hashes.end() && position->first == name) {
    fill(position->second);
    return;
  }
  tHashMapSingleton::tHash fresh;
  fill(fresh);
  hashes.emplace_hint(position, std::piecewise_construct, std::forward_as_tuple(name),
                      std::forward_as_tuple(std::move(fresh)));
}

}  // namespace

tHashMapSingleton::tHashMapSingleton() {
  tStatus status;
  lock.initialize(status);
  nameCounter = 0;
}

tHashMapSingleton::~tHashMapSingleton() {
  // Unload: no export runs any more, so no lock is taken.
  hashes.clear();
  lock.release();
}

bool tHashMapSingleton::createHash(std::string& name) {
  tLockGuard guard(lock);
  if (name.empty()) assignGeneratedName(name, kGeneratedNamePrefix, nameCounter++);
  auto position = hashes.lower_bound(std::string_view(name));
  if (position != hashes.end() && position->first == name) return false;
  hashes.emplace_hint(position, name, tHash());
  return true;
}

void tHashMapSingleton::insertItem(std::string_view name, std::string_view key,
                                   std::string_view item) {
  tReleaseBin released;  // a replaced item's block is freed after the lock is left
  tLockGuard guard(lock);
  storeIntoHash(hashes, name, [&](tHash& hash) { hash.insertOrAssign(key, item, released); });
}

void tHashMapSingleton::insertItems(std::string_view name, const std::vector<std::string>& keys,
                                    const std::vector<std::string>& items) {
  // Replaced items' blocks are freed after the lock is left, however long
  // the batch: the bin's room for every pair is made here, before the lock
  // is taken.
  const size_t pairs = std::min(keys.size(), items.size());  // the shorter list decides
  tReleaseBin released(pairs * tHash::kReleasedPerAssignment);
  tLockGuard guard(lock);
  storeIntoHash(hashes, name, [&](tHash& hash) {
    for (size_t i = 0; i < pairs; ++i) hash.insertOrAssign(keys[i], items[i], released);
  });
}

bool tHashMapSingleton::getItem(std::string_view name, std::string_view key, std::string& item) {
  tLockGuard guard(lock);
  const auto hash = hashes.find(name);
  if (hash == hashes.end()) return false;
  const tItemSlot* entry = hash->second.find(key);
  if (entry == nullptr) return false;
  item.assign(entry->view());
  return true;
}

void tHashMapSingleton::getItems(std::string_view name, std::vector<std::string>& keys,
                                 std::vector<std::string>& items) {
  tLockGuard guard(lock);
  const auto hash = hashes.find(name);
  if (hash == hashes.end()) return;
  keys.reserve(keys.size() + hash->second.size());
  items.reserve(items.size() + hash->second.size());
  hash->second.forEach([&](std::string_view key, std::string_view item) {
    keys.emplace_back(key);
    items.emplace_back(item);
  });
}

bool tHashMapSingleton::deleteItem(std::string_view name, std::string_view key) {
  tReleaseBin released;  // the key and its item are freed after the lock is left
  tLockGuard guard(lock);
  const auto hash = hashes.find(name);
  return hash != hashes.end() && hash->second.erase(key, released);
}

void tHashMapSingleton::deleteHash(std::string_view name) {
  tHashes::node_type removed;  // the hash with all its pairs is freed after the lock is left
  tLockGuard guard(lock);
  const auto hash = hashes.find(name);
  if (hash != hashes.end()) removed = hashes.extract(hash);
}

bool tHashMapSingleton::keyExists(std::string_view name, std::string_view key) {
  tLockGuard guard(lock);
  const auto hash = hashes.find(name);
  return hash != hashes.end() && hash->second.contains(key);
}

void tHashMapSingleton::getMapNames(std::vector<std::string>& names) {
  tLockGuard guard(lock);
  names.reserve(names.size() + hashes.size());
  for (const auto& entry : hashes) names.push_back(entry.first);
}

void tHashMapSingleton::setNameCounter(uint32_t next) {
  tLockGuard guard(lock);
  nameCounter = next;
}

}  // namespace nDORVANE100
