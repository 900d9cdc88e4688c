// Finding, claiming and re-binding the slots of a function record without a
// lock.
//
// Slot words:
//   module    the handle of the module the slot serves; 0 before the first claim;
//   function  what that module exports under the record's name (0 when it
//             exports nothing by that name);
//   stamp     the slot's state word:
//               bits 0-31   the module's 32-bit stamp,
//               bit 32      kClaimed: the slot serves a module (so a module
//                           whose stamp is 0 is not mistaken for a free slot),
//               bit 33      kChanging: a writer is rewriting the slot,
//               bits 34-63  a count of the changes made to the slot.
//             A free slot's state word is 0.
//
// Every change of a slot (claim, re-binding to another module or stamp,
// take-over from an unloaded module) is made by the one thread whose
// compare-and-swap moved the state word from the value it saw to "changing,
// count + 1"; it then stores function before module (both release) and
// finally the state word without kChanging (release). A reader reads the
// state word, module and function, then the state word again, and uses the
// three words only when both reads of the state word agree and show no change
// in progress. Because the count changes with every write, a reader can never
// combine the function of one module with the module word of another, not
// even when two modules with the same stamp re-bind one slot in turn
// (the count would have to wrap around 2^30 changes between a reader's two
// reads). A thread that meets a slot being changed binds the name in its own
// module and uses that address for this one call, without storing it.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/function_records.h"

namespace nDORVANE100 {

// The outcome of a look-up for one module.
struct tBinding {
  bool served = false;    // a slot serves the module (or the name was bound directly)
  uint64_t function = 0;  // the module's address for the name; 0 when it exports none
};

// The bits of a slot's state word, as described above.
namespace binding_slot {
inline constexpr uint64_t kStampBits = 0xFFFFFFFFull;
inline constexpr uint64_t kClaimed = 1ull << 32;
inline constexpr uint64_t kChanging = 1ull << 33;
inline constexpr uint64_t kChangeUnit = 1ull << 34;
inline constexpr uint64_t kIdentityBits = kStampBits | kClaimed;

constexpr uint64_t identityOf(uint32_t stamp) { return kClaimed | stamp; }
}  // namespace binding_slot

// The slot that serves `module` with `stamp` right now, found by reading
// alone (a slot being changed is passed over); not served when none does.
// What every forwarded call tries first, inline: it writes nothing, so
// threads that call at once never contend for a cache line.
inline tBinding servingSlot(const tFunctionRecord& record, uint64_t module,
                            uint32_t stamp) noexcept {
  using binding_slot::kChanging;
  using binding_slot::kIdentityBits;
  const uint64_t identity = binding_slot::identityOf(stamp);
  for (const tFunctionSlot& slot : record.slots) {
    // The reading of the protocol above, cut short: a slot with another
    // stamp, or one being changed, is passed over without reading its other
    // words. Acquire on the state word and on both data words, then the
    // state word again (see binding_cache.cpp, readSlot).
    const uint64_t state = slot.stamp.load(std::memory_order_acquire);
    if ((state & (kIdentityBits | kChanging)) != identity) continue;
    const uint64_t slotModule = slot.module.load(std::memory_order_acquire);
    const uint64_t function = slot.function.load(std::memory_order_acquire);
    if (slotModule == module && slot.stamp.load(std::memory_order_relaxed) == state) {
      return {true, function};
    }
  }
  return {};
}

// Looks the record up for module `module` with stamp `stamp`: answers the
// slot that serves the pair, re-binds a slot whose module or stamp alone
// differs, or claims a free slot. Not served when every slot belongs to other
// modules.
tBinding lookUpRecord(tFunctionRecord& record, uint64_t module, uint32_t stamp) noexcept;

// Takes over the first slot whose module is no longer loaded, for `module`
// with `stamp`. Not served when every slot's module is still loaded.
tBinding takeOverUnloadedSlot(tFunctionRecord& record, uint64_t module, uint32_t stamp) noexcept;

}  // namespace nDORVANE100
