#include "host/binding_cache.h"

#include "platform/module.h"

namespace nDORVANE100 {
namespace {

using binding_slot::identityOf;
using binding_slot::kChangeUnit;
using binding_slot::kChanging;
using binding_slot::kClaimed;
using binding_slot::kIdentityBits;

// One consistent reading of a slot, or none (`steady` false) when a writer
// was at work on it.
struct tSlotView {
  uint64_t state = 0;
  uint64_t module = 0;
  uint64_t function = 0;
  bool steady = false;

  bool isFree() const { return state == 0; }
  bool holdsStamp(uint32_t stamp) const { return (state & kIdentityBits) == identityOf(stamp); }
  bool holdsModule(uint64_t handle) const { return (state & kClaimed) != 0 && module == handle; }
  bool serves(uint64_t handle, uint32_t stamp) const {
    return holdsStamp(stamp) && holdsModule(handle);
  }
};

tSlotView readSlot(const tFunctionSlot& slot) {
  tSlotView view;
  // Acquire pairs with a writer's final release store of the state word: the
  // words it wrote before are visible to the two loads below.
  view.state = slot.stamp.load(std::memory_order_acquire);
  // Acquire on both data loads: if either returns a value of a later writer,
  // that writer's compare-and-swap on the state word happened before the
  // re-read, which therefore sees a different state word.
  view.module = slot.module.load(std::memory_order_acquire);
  view.function = slot.function.load(std::memory_order_acquire);
  const uint64_t again = slot.stamp.load(std::memory_order_relaxed);
  view.steady = again == view.state && (view.state & kChanging) == 0;
  return view;
}

// A writer holds a slot only for three stores, so a slot seen changing is
// usually at rest again a moment later.
constexpr int kReadAttempts = 4;

tSlotView readSteadySlot(const tFunctionSlot& slot) {
  tSlotView view = readSlot(slot);
  for (int attempt = 1; !view.steady && attempt < kReadAttempts; ++attempt) view = readSlot(slot);
  return view;
}

uint64_t exportOf(uint64_t module, const char* name) {
  return reinterpret_cast<uintptr_t>(
      platform::findModuleSymbol(reinterpret_cast<void*>(module), name));
}

// Rewrites a slot seen as `seen` so that it serves `module` with `stamp`;
// false when another thread changed the slot first.
bool rewriteSlot(tFunctionSlot& slot, uint64_t seen, uint64_t module, uint32_t stamp,
                 uint64_t function) {
  const uint64_t changing =
      ((seen & ~kIdentityBits & ~kChanging) + kChangeUnit) | kChanging | (seen & kIdentityBits);
  // Acquire: the stores below cannot be made before this thread owns the slot.
  if (!slot.stamp.compare_exchange_strong(seen, changing, std::memory_order_acquire,
                                          std::memory_order_relaxed)) {
    return false;
  }
  // Release on each store: a reader that sees one of them also sees the
  // compare-and-swap above and so knows the slot was changing. The function
  // is stored before the module it belongs to.
  slot.function.store(function, std::memory_order_release);
  slot.module.store(module, std::memory_order_release);
  // The last identifying word, published with everything before it.
  slot.stamp.store((changing & ~kChanging & ~kIdentityBits) | identityOf(stamp),
                   std::memory_order_release);
  return true;
}

// The name bound in the module for this call only, when the cache is being
// changed under our feet.
tBinding bindDirectly(const tFunctionRecord& record, uint64_t module) {
  return {true, exportOf(module, record.name)};
}

}  // namespace

tBinding lookUpRecord(tFunctionRecord& record, uint64_t module, uint32_t stamp) noexcept {
  for (tFunctionSlot& slot : record.slots) {
    const tSlotView view = readSteadySlot(slot);
    if (!view.steady) return bindDirectly(record, module);
    if (view.serves(module, stamp)) return {true, view.function};
    // Same stamp, other module; or same module, other stamp (a module loaded
    // where an unloaded one was): re-bind the slot. Or claim a free slot.
    const bool rebind = (view.holdsStamp(stamp) || view.holdsModule(module));
    if (rebind || view.isFree()) {
      const uint64_t function = exportOf(module, record.name);
      if (rewriteSlot(slot, view.state, module, stamp, function)) return {true, function};
      // Another thread changed the slot first; perhaps for this very module.
      const tSlotView now = readSlot(slot);
      if (now.steady && now.serves(module, stamp)) return {true, now.function};
      if (!now.steady || rebind) return {true, function};
    }
  }
  return {};
}

tBinding takeOverUnloadedSlot(tFunctionRecord& record, uint64_t module, uint32_t stamp) noexcept {
  for (tFunctionSlot& slot : record.slots) {
    const tSlotView view = readSteadySlot(slot);
    // A free slot or one being changed right now belongs to a module that is
    // loaded (or about to be); only a slot at rest can be taken over.
    if (!view.steady || view.isFree()) continue;
    if (platform::isModuleLoaded(reinterpret_cast<void*>(view.module))) continue;
    const uint64_t function = exportOf(module, record.name);
    if (rewriteSlot(slot, view.state, module, stamp, function)) return {true, function};
    const tSlotView now = readSlot(slot);
    if (now.steady && now.serves(module, stamp)) return {true, now.function};
  }
  return {};
}

}  // namespace nDORVANE100
