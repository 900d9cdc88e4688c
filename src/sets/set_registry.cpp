#include "sets/set_registry.h"

#include <utility>

#include "frame/generated_name.h"

namespace nDORVANE100 {

tSetSingleton::tSetSingleton() {
  // Nothing reports a failure to create the lock; the record is dropped.
  tStatus status;
  lock.initialize(status);
}

tSetSingleton::~tSetSingleton() {
  sets.clear();
  lock.release();
}

bool tSetSingleton::createSet(std::string& name) {
  tLockGuard guard(lock);
  if (name.empty()) assignGeneratedName(name, kGeneratedNamePrefix, nameCounter++);
  const auto position = sets.lower_bound(name);
  if (position != sets.end() && position->first == name) return false;
  sets.emplace_hint(position, std::piecewise_construct, std::forward_as_tuple(name),
                    std::forward_as_tuple());
  return true;
}

void tSetSingleton::insertString(std::string_view name, std::string_view string) {
  tLockGuard guard(lock);
  auto setPosition = sets.lower_bound(name);
  if (setPosition == sets.end() || setPosition->first != name) {
    // A missing set is built holding its string before it enters the map:
    // running out of memory on the way then leaves no empty set behind,
    // which would make the failed insertion visible (createSet would answer
    // no for the name).
    tSet fresh;
    fresh.insert(string);
    sets.emplace_hint(setPosition, std::piecewise_construct, std::forward_as_tuple(name),
                      std::forward_as_tuple(std::move(fresh)));
    return;
  }
  // A string already present costs no allocation.
  setPosition->second.insert(string);
}

void tSetSingleton::removeString(std::string_view name, std::string_view string) {
  tReleaseBin released;  // freed after the lock is left
  tLockGuard guard(lock);
  const auto found = sets.find(name);
  if (found != sets.end()) found->second.erase(string, released);
}

bool tSetSingleton::stringExists(std::string_view name, std::string_view string) {
  tLockGuard guard(lock);
  const auto found = sets.find(name);
  return found != sets.end() && found->second.contains(string);
}

void tSetSingleton::getStrings(std::string_view name, std::vector<std::string>& strings) {
  tLockGuard guard(lock);
  strings.clear();
  const auto found = sets.find(name);
  if (found == sets.end()) return;
  strings.reserve(found->second.size());
  found->second.forEach([&](std::string_view string) { strings.emplace_back(string); });
}

void tSetSingleton::deleteSet(std::string_view name) {
  tSetMap::node_type removed;  // the set and its strings are freed after the lock is left
  tLockGuard guard(lock);
  const auto found = sets.find(name);
  if (found != sets.end()) removed = sets.extract(found);
}

void tSetSingleton::setNameCounter(uint32_t next) {
  tLockGuard guard(lock);
  nameCounter = next;
}

}  // namespace nDORVANE100
