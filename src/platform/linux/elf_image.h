// Reading a loaded module's own ELF structures in memory: its program
// headers, its dynamic symbol table through the GNU or System V hash table,
// its build-id note and a digest of what its build is made of. Linux code
// only, for the module backend (module.cpp, module_stamp.cpp).
//
// Nothing here asks the loader anything and nothing allocates: a tImage is
// the caller's word that the module is mapped (module.cpp finds that out),
// and a table is used only where it lies wholly inside one of the module's
// loadable segments, so that a damaged or unusual module yields no answer
// rather than a read outside its mapping.
#pragma once

#include <elf.h>
#include <link.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nDORVANE100::platform::elf {

// A loaded module as its program headers describe it: where they are, and
// the load bias that turns their addresses into the process's.
struct tImage {
  uintptr_t bias = 0;
  const ElfW(Phdr) * segments = nullptr;
  size_t segmentCount = 0;
};

// The first page of every loaded module is mapped from its handle on, so the
// headers that lie in it can be read whatever module is mapped there now.
inline constexpr uintptr_t kFirstPageBytes = 4096;  // the smallest page size

// The module's handle: where its first loadable segment is mapped, rounded
// down to the page (what dladdr reports as dli_fbase); 0 without one.
uintptr_t handleOf(const tImage& image) noexcept;

// The image of the module whose handle is `base`, from its own ELF header and
// program headers; false when there is no ELF header at `base`, or its
// program headers do not lie in its first page. `base` must be the handle of
// a loaded module.
bool imageAt(uintptr_t base, tImage* image) noexcept;

// The address that the module itself exports under `name`, or 0: a function,
// a data object or an absolute symbol that the module defines under the
// default version; not a reference to another module, a local, thread-local
// or indirect-function symbol, nor a name defined only under a hidden
// version.
uintptr_t findExport(const tImage& image, const char* name) noexcept;

// The module's GNU build-id note, found through its PT_NOTE segments: the
// address of the note header, or 0.
uintptr_t findBuildIdNote(const tImage& image) noexcept;

// The bytes of a note header and its four-byte name: what a build-id note
// holds before its id.
inline constexpr size_t kNoteHeaderBytes = sizeof(ElfW(Nhdr)) + 4;

// The 32-bit word `index` of a note: 0 name size, 1 descriptor size, 2 type,
// 3 the first four bytes of the name.
inline uint32_t noteWord(uintptr_t note, size_t index) noexcept {
  uint32_t word = 0;
  std::memcpy(&word, reinterpret_cast<const void*>(note + index * sizeof word), sizeof word);
  return word;
}

// Whether the note header at `note` is that of a GNU build-id note: name size
// 4, type NT_GNU_BUILD_ID, name "GNU". Reads kNoteHeaderBytes. Inline, as is
// buildIdStamp: both run on every forwarded call, and read the note word by
// word, so that nothing passes through the stack.
inline bool isBuildIdNote(uintptr_t note) noexcept {
  constexpr char kName[4] = {'G', 'N', 'U', '\0'};
  return noteWord(note, 0) == sizeof kName && noteWord(note, 2) == NT_GNU_BUILD_ID &&
         noteWord(note, 3) == std::bit_cast<uint32_t>(kName);
}

// The stamp that the build-id note at `note` gives: the first four bytes of
// the id (fewer when the id is shorter), little-endian. Reads at most four
// bytes past the header.
uint32_t shortBuildIdStamp(uintptr_t note, uint32_t idBytes) noexcept;
inline uint32_t buildIdStamp(uintptr_t note) noexcept {
  const uint32_t idBytes = noteWord(note, 1);
  if (idBytes < sizeof(uint32_t)) [[unlikely]] {
    return shortBuildIdStamp(note, idBytes);
  }
  // One load on a little-endian machine.
  uint32_t stamp = noteWord(note, kNoteHeaderBytes / sizeof(uint32_t));
  if constexpr (std::endian::native == std::endian::big) stamp = __builtin_bswap32(stamp);
  return stamp;
}

// A 32-bit digest of the module's program headers, dynamic symbol table and
// dynamic string table: the segments' layout, and the name, kind and
// address of every symbol the module defines or uses. Two builds whose
// exports lie at different addresses digest differently (but for a chance of
// one in 2^32). Reads the whole tables: it is computed once per loaded
// module, not on every call.
uint32_t contentStamp(const tImage& image) noexcept;

}  // namespace nDORVANE100::platform::elf
