// tHashMapSingleton: the process-wide registry of named hashes. A hash maps
// unique byte-string keys to opaque byte-string items (any bytes, NUL
// included, kept with their exact length). Names and keys are ordered by
// unsigned byte comparison, a prefix sorting first; nothing is normalised.
//
// Every operation holds `lock` for all of its work and nothing else: the
// registry never calls into the runtime, and callers do their handle work
// before entering or after leaving an operation. Look-ups take
// std::string_view (the names' comparator is transparent) and allocate
// nothing; what a removal or a replacement frees is freed after the lock is
// left. Output lists are appended to, each with one consistent snapshot
// (getItems, getMapNames).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "container/byte_map.h"
#include "frame/synchronization.h"

namespace nDORVANE100 {

class tHashMapSingleton {
 public:
  using tHash = tByteMap;
  using tHashes = std::map<std::string, tHash, std::less<>>;

  // Prefix of generated hash names; the counter follows as signed decimal.
  static constexpr std::string_view kGeneratedNamePrefix = "~snarv~";

  tHashMapSingleton();
  virtual ~tHashMapSingleton();
  tHashMapSingleton(const tHashMapSingleton&) = delete;
  tHashMapSingleton& operator=(const tHashMapSingleton&) = delete;

  // Creates an empty hash under `name`. An empty `name` is first replaced by
  // a generated one (the counter advances whether or not the hash is then
  // created). Answers false, leaving the existing hash alone, when the name
  // is taken.
  bool createHash(std::string& name);

  // Stores a copy of `item` under `key`, replacing what the key held; a
  // missing hash is created holding just this pair.
  void insertItem(std::string_view name, std::string_view key, std::string_view item);

  // Stores the pairs of equal positions, as many as the shorter list has;
  // a repeated key ends with its last item. A missing hash is created, also
  // when no pair is stored. The whole batch is one atomic step.
  void insertItems(std::string_view name, const std::vector<std::string>& keys,
                   const std::vector<std::string>& items);

  // True when the hash exists and holds the key; then `item` becomes a copy
  // of the key's item. On false `item` is left as it was.
  bool getItem(std::string_view name, std::string_view key, std::string& item);

  // Appends the keys of the hash in ascending order to `keys` and their items
  // in the same order to `items`: one consistent snapshot. A missing hash
  // appends nothing. (Unlike the set registry's getStrings, which empties
  // its list first: the exports always pass empty lists, so both rules give
  // them the same.)
  void getItems(std::string_view name, std::vector<std::string>& keys,
                std::vector<std::string>& items);

  // Removes the key with its item; true when hash and key existed. The hash
  // stays, even when it becomes empty.
  bool deleteItem(std::string_view name, std::string_view key);

  // Removes the hash with all its keys and items; a missing name is ignored.
  void deleteHash(std::string_view name);

  bool keyExists(std::string_view name, std::string_view key);

  // Appends the name of every hash in ascending order.
  void getMapNames(std::vector<std::string>& names);

  // Test seam: the number that the next generated name will carry.
  void setNameCounter(uint32_t next);

 private:
  // Field order matters to the layout of the registry: hashes, lock, counter.
  tHashes hashes;
  tCriticalSection lock;
  uint32_t nameCounter;
};

// Every named hash of the process; defined, in load order with the other
// static objects, in module/static_objects.cpp.
extern tHashMapSingleton gHashRegistry;

}  // namespace nDORVANE100
