// Linux part of platform/module.h: moduleStamp, and the cache that keeps it
// a few loads on every forwarded call. Linux code only.
//
// A module's stamp is the first four bytes of its GNU build-id note; a
// module without that note gets a digest of its program headers and dynamic
// symbol and string tables instead (elf::contentStamp), so that two builds
// loaded one after the other at one address never share a stamp for want of
// a note.
//
// The cache: kRememberedModules entries, each two words, filled from the
// first on, so that a process with one runtime finds it at the first.
//   place  the module's handle (page-aligned) with, in its low bits, one of
//            the offset (a multiple of 4, in the first page) of the module's
//              build-id note: the stamp is read from the note on every call,
//              so the entry holds whatever module lies at the handle now; a
//              module with another layout fails the note test and is read
//              afresh;
//            kDigested: the module has no note; `value` holds its digest;
//            kBusy: a writer is filling the entry;
//          0 when the entry is unused.
//   value  for kDigested: the stamp in the high 32 bits, and in the low 32 a
//          key of the load it was computed for (the loader's record of the
//          module, its file name, where its mapping ends, its unwind table
//          and dynamic section). A digest is trusted only while the module
//          at the handle gives the same key; the key is read, lock-free, on
//          every call, the digest is computed once per load.
//
// The limit of the key: glibc frees a module's record and name at its
// unload and hands the same blocks to the next module it loads, so a
// different build without a note, loaded from the same path at the same
// address with its mapping, unwind table and dynamic section where the old
// build had them, gives the same key and is taken for the old build. No
// lock-free query of the loader tells two such loads apart; a build-id note
// does (GNU ld writes one by default).
//
// Entries are written only when a module is seen whose stamp is not
// remembered; a call that finds its stamp only reads.
#include "platform/module.h"

#include <link.h>

#include <atomic>
#include <cstring>

#include "platform/linux/digest.h"
#include "platform/linux/elf_image.h"
#include "platform/linux/loaded_module.h"

namespace nDORVANE100::platform {
namespace {

constexpr size_t kRememberedModules = 16;
constexpr uintptr_t kFlagBits = elf::kFirstPageBytes - 1;
constexpr uintptr_t kBusy = 1;
constexpr uintptr_t kDigested = 2;
// A note place is its offset alone: a multiple of 4, at least the size of an
// ELF header, so neither flag above.
constexpr uintptr_t kNoteOffsetBits = kFlagBits & ~(kBusy | kDigested);

struct tStampEntry {
  std::atomic<uintptr_t> place{0};
  std::atomic<uint64_t> value{0};
};
tStampEntry gStamps[kRememberedModules];

uintptr_t handleIn(uintptr_t place) noexcept { return place & ~kFlagBits; }

// The key of the present load of the note-less module at `base`, or false
// when the loader's table does not list it there.
bool loadKey(uintptr_t base, uint32_t* key) noexcept {
  tLoadedModule loaded;
  if (!findLoadedAt(base, &loaded)) return false;
  // The words of the entry, then the bytes of the file name.
  const char* name = loaded.record->l_name != nullptr ? loaded.record->l_name : "";
  const uintptr_t words[] = {reinterpret_cast<uintptr_t>(loaded.record), loaded.mappingEnd,
                             reinterpret_cast<uintptr_t>(loaded.unwindTable),
                             reinterpret_cast<uintptr_t>(loaded.record->l_ld),
                             reinterpret_cast<uintptr_t>(name)};
  tDigest digest;
  digest.add(reinterpret_cast<uintptr_t>(words), sizeof words);
  digest.add(reinterpret_cast<uintptr_t>(name), std::strlen(name));
  *key = digest.folded();
  return true;
}

// Writes `place` and `value` into the entry the module at `base` already
// has, else a free one, else one whose module is gone. Leaves the cache as it
// is when every entry serves another loaded module.
void remember(uintptr_t base, uintptr_t place, uint64_t value) noexcept {
  for (int pass = 0; pass < 3; ++pass) {
    for (tStampEntry& entry : gStamps) {
      uintptr_t seen = entry.place.load(std::memory_order_relaxed);
      if ((seen & kBusy) != 0) continue;
      const bool take = pass == 0   ? handleIn(seen) == base
                        : pass == 1 ? seen == 0
                                    : !isModuleLoaded(reinterpret_cast<void*>(handleIn(seen)));
      if (!take) continue;
      // Acquire: the stores below cannot be made before this thread owns the
      // entry. A lost race leaves the entry to the thread that won it.
      if (!entry.place.compare_exchange_strong(seen, base | kBusy, std::memory_order_acquire,
                                               std::memory_order_relaxed)) {
        continue;
      }
      // Release on both: a reader that sees the new place also sees the value
      // stored before it.
      entry.value.store(value, std::memory_order_release);
      entry.place.store(place, std::memory_order_release);
      return;
    }
  }
}

// The stamp read through the program headers, for a module whose stamp is
// not remembered (or no longer holds); then remembered.
[[gnu::noinline]] uint32_t stampOfUnremembered(uintptr_t base) noexcept {
  elf::tImage image;
  if (!elf::imageAt(base, &image)) return 0;
  if (const uintptr_t note = elf::findBuildIdNote(image)) {
    const uintptr_t offset = note - base;
    // Only notes in the first page: reading there is safe whatever module
    // lies at the handle later.
    if (note > base && (offset & ~kNoteOffsetBits) == 0 &&
        offset + elf::kNoteHeaderBytes + 4 <= elf::kFirstPageBytes) {
      remember(base, base | offset, 0);
    }
    return elf::buildIdStamp(note);
  }
  const uint32_t stamp = elf::contentStamp(image);
  uint32_t key = 0;
  if (loadKey(base, &key)) remember(base, base | kDigested, (uint64_t{stamp} << 32) | key);
  return stamp;
}

// The stamp of a digested entry whose place was read as `place`, or the
// stamp read afresh when the value belongs to another load. Out of line, so
// that the read of a note place needs no frame of its own.
[[gnu::noinline]] uint32_t digestedStamp(const tStampEntry& entry, uintptr_t base) noexcept {
  // A value written for another load (or for another module, by a writer
  // that took the entry after the place was read) carries another key.
  const uint64_t value = entry.value.load(std::memory_order_acquire);
  uint32_t key = 0;
  if (!loadKey(base, &key) || static_cast<uint32_t>(value) != key) {
    return stampOfUnremembered(base);
  }
  return static_cast<uint32_t>(value >> 32);
}

}  // namespace

uint32_t moduleStamp(tModule module) noexcept {
  const auto base = reinterpret_cast<uintptr_t>(module);
  for (const tStampEntry& entry : gStamps) {
    // Acquire: pairs with the release store of the place in remember(), so
    // that a digest's value is the one stored with it. A note place names
    // nothing else: the module's headers it points into were written by the
    // loader before the module was listed.
    const uintptr_t place = entry.place.load(std::memory_order_acquire);
    if (handleIn(place) != base) continue;
    if ((place & kNoteOffsetBits) != 0) {
      const uintptr_t note = base + (place & kNoteOffsetBits);
      if (!elf::isBuildIdNote(note)) break;  // another module lies there now
      return elf::buildIdStamp(note);
    }
    if ((place & kDigested) == 0) break;  // being written
    return digestedStamp(entry, base);
  }
  return stampOfUnremembered(base);
}

bool moduleStampOfLoad(tModule module, uintptr_t load, uint32_t* stamp) noexcept {
  tLoadedModule loaded;
  if (load == 0 || !findLoadedAt(reinterpret_cast<uintptr_t>(module), &loaded) ||
      reinterpret_cast<uintptr_t>(loaded.record) != load) {
    return false;
  }
  *stamp = moduleStamp(module);
  return true;
}

}  // namespace nDORVANE100::platform
