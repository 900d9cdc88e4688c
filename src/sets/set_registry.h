// tSetSingleton: the registry of every named set of the process. A set is an
// ordered collection of distinct byte strings, found by its name.
//
// Invariants:
//  - names and strings compare as unsigned bytes, a prefix sorting first;
//    nothing is trimmed or normalised, and the empty string is a valid name
//    and a valid element (std::string's ordering and tByteSet's are exactly
//    this);
//  - every operation holds `lock` for all of its work and for nothing else:
//    callers convert their arguments before and their results after;
//  - queries and the insertion of a string already present allocate nothing
//    (look-ups take std::string_view keys, through the transparent
//    comparator for names), so they cannot fail on an exhausted allocation;
//  - what a removal frees is freed after the lock is left;
//  - an allocation that fails inside an operation throws out of it with the
//    lock left (scoped guard); a set that insertString creates enters the
//    map only together with its string, so a failed insertion creates no
//    set.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "container/byte_set.h"
#include "frame/synchronization.h"

namespace nDORVANE100 {

class tSetSingleton {
 public:
  using tSet = tByteSet;
  using tSetMap = std::map<std::string, tSet, std::less<>>;

  // The prefix of generated set names; the counter follows it.
  static constexpr std::string_view kGeneratedNamePrefix = "~snarvSet~";

  tSetSingleton();
  // Runs at unload, when no export may run any more: takes no lock.
  virtual ~tSetSingleton();
  tSetSingleton(const tSetSingleton&) = delete;
  tSetSingleton& operator=(const tSetSingleton&) = delete;

  // Creates an empty set under `name`. An empty `name` is first replaced by
  // a generated one (the counter advances whether or not the set is then
  // created). False when a set of that name exists already; it is untouched.
  bool createSet(std::string& name);

  // Adds `string` to the named set, creating the set when it is missing.
  void insertString(std::string_view name, std::string_view string);

  // Removes `string` from the named set; the set stays, even when empty. A
  // missing set is not created.
  void removeString(std::string_view name, std::string_view string);

  // True exactly when the named set exists and holds `string`.
  bool stringExists(std::string_view name, std::string_view string);

  // Replaces the content of `strings` with the named set's strings in
  // ascending order: a consistent snapshot; empty for a missing set.
  void getStrings(std::string_view name, std::vector<std::string>& strings);

  // Removes the named set with all its strings; a missing name does nothing.
  void deleteSet(std::string_view name);

  // Test seam: the number the next generated name will carry.
  void setNameCounter(uint32_t next);

 private:
  tCriticalSection lock;
  tSetMap sets;
  uint32_t nameCounter = 0;
};

// Every named set of the process; defined, in load order with the other
// static objects, in module/static_objects.cpp.
extern tSetSingleton gSetRegistry;

}  // namespace nDORVANE100
