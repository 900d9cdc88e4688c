// Linux part of platform/module.h; Linux code only (glibc's dynamic loader).
//
// A module handle is the address where the module's first loadable segment
// is mapped (what dladdr reports as dli_fbase). The loader's list, walked
// with dl_iterate_phdr, is the only source of truth: a handle is compared
// with the addresses it lists and never followed unless the module is known
// to be loaded. While the walk's callback runs, the loader holds its list
// lock, so the module being visited cannot be unloaded under it; the walk
// neither allocates nor loads anything.
//
// Symbols are looked up in the module's own dynamic symbol table, found
// through its PT_DYNAMIC segment, with its GNU or System V hash table. Asking
// the loader instead (a no-load dlopen, then dlsym) allocates inside the
// loader, and under short memory that failure could not be told apart from
// a missing export.
#include "platform/module.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>

namespace nDORVANE100::platform {
namespace {

// --- Walking the loader's list ---------------------------------------------

// Calls `visit(info, size)` for each loaded module in the loader's order
// until it answers true; answers whether one did.
template <typename tVisit>
bool walkModules(tVisit& visit) {
  return dl_iterate_phdr(
             [](dl_phdr_info* info, size_t size, void* data) {
               return (*static_cast<tVisit*>(data))(*info, size) ? 1 : 0;
             },
             &visit) != 0;
}

// Rounds an address down to the start of its page. The page size is asked
// for once: asking the system on every forwarded call cost more than the
// rest of a stamp read.
uintptr_t pageMask() {
  static const uintptr_t mask = ~(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
  return mask;
}

// The address where this listed module's first loadable segment starts, as
// the loader maps it (segment start rounded down to the page): its handle.
uintptr_t handleOf(const dl_phdr_info& info) {
  for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
    if (info.dlpi_phdr[i].p_type == PT_LOAD) {
      return (info.dlpi_addr + info.dlpi_phdr[i].p_vaddr) & pageMask();
    }
  }
  return 0;
}

const char* fileNameOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// --- The module's own dynamic symbol table ----------------------------------

// A stretch of the module's mapped memory: a table is used only where it
// lies wholly inside one loadable segment.
struct tExtent {
  uintptr_t start = 0;
  uintptr_t end = 0;
  bool holds(uintptr_t address, size_t bytes) const {
    return address >= start && address <= end && bytes <= end - address;
  }
};

// The loadable segment of the visited module that holds `address`.
tExtent segmentHolding(const dl_phdr_info& info, uintptr_t address) {
  for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info.dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const uintptr_t start = info.dlpi_addr + segment.p_vaddr;
    const tExtent extent{start, start + segment.p_memsz};
    if (extent.holds(address, 1)) return extent;
  }
  return {};
}

// A d_ptr value as an address. glibc adds the load bias to some entries of a
// writable dynamic section in place and leaves a read-only one (the vDSO's,
// some architectures') as the file has it, so both forms occur: a value that
// already lies in a segment is an address; one that lies in a segment once
// biased is a file address; anything else is no address.
uintptr_t addressOf(const dl_phdr_info& info, uintptr_t value) {
  if (segmentHolding(info, value).end != 0) return value;
  const uintptr_t biased = info.dlpi_addr + value;
  if (segmentHolding(info, biased).end != 0) return biased;
  return 0;
}

struct tSymbolTables {
  uintptr_t symbols = 0;  // ElfW(Sym)[]
  tExtent symbolExtent;
  uintptr_t strings = 0;
  size_t stringBytes = 0;
  uintptr_t gnuHash = 0;   // DT_GNU_HASH, preferred
  uintptr_t sysvHash = 0;  // DT_HASH
  uintptr_t versions = 0;  // DT_VERSYM: ElfW(Half) per symbol, or 0
};

bool readSymbolTables(const dl_phdr_info& info, tSymbolTables* tables) {
  const ElfW(Phdr)* dynamicSegment = nullptr;
  for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
    if (info.dlpi_phdr[i].p_type == PT_DYNAMIC) dynamicSegment = &info.dlpi_phdr[i];
  }
  if (dynamicSegment == nullptr) return false;
  const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + dynamicSegment->p_vaddr);
  const size_t count = dynamicSegment->p_memsz / sizeof(ElfW(Dyn));
  for (size_t i = 0; i < count && entry[i].d_tag != DT_NULL; ++i) {
    const ElfW(Dyn)& item = entry[i];
    switch (item.d_tag) {
      case DT_SYMTAB:
        tables->symbols = addressOf(info, item.d_un.d_ptr);
        break;
      case DT_STRTAB:
        tables->strings = addressOf(info, item.d_un.d_ptr);
        break;
      case DT_STRSZ:
        tables->stringBytes = item.d_un.d_val;
        break;
      case DT_GNU_HASH:
        tables->gnuHash = addressOf(info, item.d_un.d_ptr);
        break;
      case DT_HASH:
        tables->sysvHash = addressOf(info, item.d_un.d_ptr);
        break;
      case DT_VERSYM:
        tables->versions = addressOf(info, item.d_un.d_ptr);
        break;
      default:
        break;
    }
  }
  if (tables->symbols == 0 || tables->strings == 0) return false;
  if (!segmentHolding(info, tables->strings).holds(tables->strings, tables->stringBytes)) {
    return false;
  }
  tables->symbolExtent = segmentHolding(info, tables->symbols);
  return true;
}

// The visible bit of a DT_VERSYM entry: set for a non-default version
// (name@VERSION), which a look-up by bare name never binds.
constexpr ElfW(Half) kHiddenVersion = 0x8000;

// The address of symbol `index` when it is a definition of `name` that the
// module exports, else 0. Not exported: undefined symbols (references to
// other modules, whatever their value), local ones, thread-local ones (their
// value is an offset, not an address), indirect functions (their value is a
// resolver, not the function), hidden versions and valueless definitions.
uintptr_t exportedAddress(const dl_phdr_info& info, const tSymbolTables& tables, size_t index,
                          const char* name, size_t nameBytes) {
  const uintptr_t at = tables.symbols + index * sizeof(ElfW(Sym));
  if (index >= (tables.symbolExtent.end - tables.symbols) / sizeof(ElfW(Sym))) return 0;
  const auto& symbol = *reinterpret_cast<const ElfW(Sym)*>(at);
  if (symbol.st_shndx == SHN_UNDEF) return 0;
  // Type in the low four bits, binding in the high four (both ELF classes).
  const unsigned type = symbol.st_info & 0xFu;
  const unsigned binding = static_cast<unsigned>(symbol.st_info) >> 4;
  if (type != STT_FUNC && type != STT_OBJECT && type != STT_NOTYPE) return 0;
  if (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) return 0;
  if (symbol.st_value == 0 && symbol.st_shndx != SHN_ABS) return 0;
  // The name with its terminating NUL must lie inside the string table.
  if (symbol.st_name >= tables.stringBytes || tables.stringBytes - symbol.st_name <= nameBytes) {
    return 0;
  }
  const char* candidate = reinterpret_cast<const char*>(tables.strings + symbol.st_name);
  if (std::memcmp(candidate, name, nameBytes + 1) != 0) return 0;
  if (tables.versions != 0) {
    const uintptr_t version = tables.versions + index * sizeof(ElfW(Half));
    if (!segmentHolding(info, version).holds(version, sizeof(ElfW(Half)))) return 0;
    if ((*reinterpret_cast<const ElfW(Half)*>(version) & kHiddenVersion) != 0) return 0;
  }
  return symbol.st_shndx == SHN_ABS ? symbol.st_value : info.dlpi_addr + symbol.st_value;
}

uint32_t gnuHashOf(const char* name) {
  uint32_t hash = 5381;
  for (const auto* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c) {
    hash = hash * 33 + *c;
  }
  return hash;
}

uint32_t sysvHashOf(const char* name) {
  uint32_t hash = 0;
  for (const auto* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c) {
    hash = (hash << 4) + *c;
    const uint32_t high = hash & 0xF0000000u;
    if (high != 0) hash ^= high >> 24;
    hash &= ~high;
  }
  return hash;
}

// Layout: nbuckets, symoffset, bloom words, bloom shift; the bloom filter
// (words of the ELF class's address size, which is the native pointer size:
// uintptr_t); nbuckets bucket words; then one chain word per symbol from
// symoffset on, its low bit marking the end of a chain.
uintptr_t findByGnuHash(const dl_phdr_info& info, const tSymbolTables& tables, const char* name,
                        size_t nameBytes) {
  const tExtent extent = segmentHolding(info, tables.gnuHash);
  const auto* header = reinterpret_cast<const uint32_t*>(tables.gnuHash);
  if (!extent.holds(tables.gnuHash, 4 * sizeof(uint32_t))) return 0;
  const uint32_t bucketCount = header[0];
  const uint32_t firstHashed = header[1];
  const uint32_t bloomWords = header[2];
  const uint32_t bloomShift = header[3];
  if (bucketCount == 0 || bloomWords == 0) return 0;
  const uintptr_t bloom = tables.gnuHash + 4 * sizeof(uint32_t);
  const uintptr_t buckets = bloom + static_cast<size_t>(bloomWords) * sizeof(uintptr_t);
  const uintptr_t chains = buckets + static_cast<size_t>(bucketCount) * sizeof(uint32_t);
  if (!extent.holds(bloom, chains - bloom)) return 0;

  const uint32_t hash = gnuHashOf(name);
  constexpr uint32_t kWordBits = 8 * sizeof(uintptr_t);
  const uintptr_t word = reinterpret_cast<const uintptr_t*>(bloom)[(hash / kWordBits) % bloomWords];
  const uintptr_t mask = (uintptr_t{1} << (hash % kWordBits)) |
                         (uintptr_t{1} << ((hash >> (bloomShift % kWordBits)) % kWordBits));
  if ((word & mask) != mask) return 0;

  uint32_t index = reinterpret_cast<const uint32_t*>(buckets)[hash % bucketCount];
  if (index < firstHashed) return 0;  // empty bucket
  for (;; ++index) {
    const uintptr_t link = chains + static_cast<size_t>(index - firstHashed) * sizeof(uint32_t);
    if (!extent.holds(link, sizeof(uint32_t))) return 0;
    const uint32_t chained = *reinterpret_cast<const uint32_t*>(link);
    if ((chained | 1u) == (hash | 1u)) {
      if (const uintptr_t address = exportedAddress(info, tables, index, name, nameBytes)) {
        return address;
      }
    }
    if ((chained & 1u) != 0) return 0;
  }
}

// Layout: nbucket, nchain, nbucket bucket words, nchain chain words; a
// chain ends at index 0. nchain is the number of symbols.
uintptr_t findBySysvHash(const dl_phdr_info& info, const tSymbolTables& tables, const char* name,
                         size_t nameBytes) {
  const tExtent extent = segmentHolding(info, tables.sysvHash);
  const auto* words = reinterpret_cast<const uint32_t*>(tables.sysvHash);
  if (!extent.holds(tables.sysvHash, 2 * sizeof(uint32_t))) return 0;
  const uint32_t bucketCount = words[0];
  const uint32_t chainCount = words[1];
  if (bucketCount == 0) return 0;
  if (!extent.holds(tables.sysvHash,
                    (2 + static_cast<size_t>(bucketCount) + static_cast<size_t>(chainCount)) *
                        sizeof(uint32_t))) {
    return 0;
  }
  const uint32_t* buckets = words + 2;
  const uint32_t* chain = buckets + bucketCount;
  // At most one visit per symbol, so a looped chain cannot hold the walk.
  uint32_t index = buckets[sysvHashOf(name) % bucketCount];
  for (uint32_t steps = 0; index != STN_UNDEF && index < chainCount && steps < chainCount;
       ++steps, index = chain[index]) {
    if (const uintptr_t address = exportedAddress(info, tables, index, name, nameBytes)) {
      return address;
    }
  }
  return 0;
}

uintptr_t findExport(const dl_phdr_info& info, const char* name) {
  tSymbolTables tables;
  if (!readSymbolTables(info, &tables)) return 0;
  const size_t nameBytes = std::strlen(name);
  if (tables.gnuHash != 0) return findByGnuHash(info, tables, name, nameBytes);
  if (tables.sysvHash != 0) return findBySysvHash(info, tables, name, nameBytes);
  return 0;
}

// --- The version stamp --------------------------------------------------------

// A GNU build id note: a note header (name size 4, descriptor size, type
// NT_GNU_BUILD_ID), the name "GNU\0", then the descriptor: the id.
constexpr size_t kNoteHeaderBytes = sizeof(ElfW(Nhdr)) + 4;

bool isBuildIdNote(uintptr_t note) {
  ElfW(Nhdr) header;
  std::memcpy(&header, reinterpret_cast<const void*>(note), sizeof header);
  return header.n_namesz == 4 && header.n_type == NT_GNU_BUILD_ID &&
         std::memcmp(reinterpret_cast<const char*>(note + sizeof header), "GNU", 4) == 0;
}

uint32_t stampFrom(uintptr_t description, size_t length) {
  uint32_t stamp = 0;
  for (size_t i = 0; i < length && i < 4; ++i) {
    stamp |= static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(description)[i])
             << (8 * i);
  }
  return stamp;
}

// The build id note of a loaded module mapped at `base`, found through its
// program headers: the address of the note, or 0.
uintptr_t findBuildIdNote(uintptr_t base) {
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(base);
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) return 0;
  const auto* programHeaders = reinterpret_cast<const ElfW(Phdr)*>(base + header->e_phoff);
  // Load bias: the first loadable segment is mapped at `base`.
  uintptr_t bias = 0;
  for (ElfW(Half) i = 0; i < header->e_phnum; ++i) {
    if (programHeaders[i].p_type == PT_LOAD) {
      bias = base - (programHeaders[i].p_vaddr & pageMask());
      break;
    }
  }
  for (ElfW(Half) i = 0; i < header->e_phnum; ++i) {
    const ElfW(Phdr)& segment = programHeaders[i];
    if (segment.p_type != PT_NOTE) continue;
    auto cursor = bias + segment.p_vaddr;
    const auto end = cursor + segment.p_memsz;
    while (cursor + sizeof(ElfW(Nhdr)) <= end) {
      const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(cursor);
      const uintptr_t description = cursor + sizeof(ElfW(Nhdr)) + ((note->n_namesz + 3u) & ~3u);
      const uintptr_t next = description + ((note->n_descsz + 3u) & ~3u);
      if (next > end) break;
      if (isBuildIdNote(cursor)) return cursor;
      cursor = next;
    }
  }
  return 0;
}

// Where the stamp of recently seen modules lies, so that the stamp read on
// every forwarded call is a few loads instead of a walk over the program
// headers to the notes. Each entry is one word, written whole: the module's
// handle (page-aligned) with the offset of its build id note in its low
// bits, or 0 when unused. Only notes inside a module's first page are kept:
// every module's first page is mapped from its handle on, so reading there
// is safe whatever module now lies at a remembered handle. A remembered
// place is trusted only while a build id note header is still there; a
// module loaded at an unloaded one's address with another layout fails that
// test and is walked afresh. Entries are written only when a module is seen
// whose place is not remembered; a call that finds its place only reads.
constexpr size_t kRememberedPlaces = 16;
constexpr uintptr_t kFirstPageBytes = 4096;  // the smallest page size
constexpr uintptr_t kOffsetBits = kFirstPageBytes - 1;
std::atomic<uintptr_t> gStampPlaces[kRememberedPlaces];

// Remembers where the note of the module at `base` lies: in the entry it
// already has, else a free one, else one whose module is gone. Leaves the
// table as it is when every entry serves another loaded module.
void rememberStampPlace(uintptr_t base, uintptr_t note) {
  const uintptr_t offset = note - base;
  if (note < base || offset == 0 || offset + kNoteHeaderBytes + 4 > kFirstPageBytes) return;
  const uintptr_t wanted = base | offset;
  for (int pass = 0; pass < 3; ++pass) {
    for (std::atomic<uintptr_t>& entry : gStampPlaces) {
      uintptr_t seen = entry.load(std::memory_order_relaxed);
      const bool take = pass == 0   ? (seen & ~kOffsetBits) == base
                        : pass == 1 ? seen == 0
                                    : !isModuleLoaded(reinterpret_cast<void*>(seen & ~kOffsetBits));
      // Relaxed: the entry is one word and names nothing else; a lost race
      // only means another thread's module keeps the entry.
      if (take && entry.compare_exchange_strong(seen, wanted, std::memory_order_relaxed)) return;
    }
  }
}

// The name of a GNU note, "GNU\0", as the 32-bit word it is stored as.
uint32_t gnuNoteName() {
  uint32_t word = 0;
  std::memcpy(&word, "GNU", 4);
  return word;
}

// The stamp read through the program headers, for a module whose note's
// place is not remembered (or no longer holds a note); then remembered.
[[gnu::noinline]] uint32_t stampOfUnremembered(uintptr_t base) {
  const uintptr_t note = findBuildIdNote(base);
  if (note == 0) return 0;
  rememberStampPlace(base, note);
  return stampFrom(note + kNoteHeaderBytes, reinterpret_cast<const ElfW(Nhdr)*>(note)->n_descsz);
}

}  // namespace

const char* const kRuntimeModuleFileNames[2] = {"libzkrt.so", "libzkffrt.so"};

tModule mainExecutable() noexcept {
  // The executable never moves; a race only stores the same value twice.
  static std::atomic<uintptr_t> executable{0};
  uintptr_t base = executable.load(std::memory_order_relaxed);
  if (base == 0) {
    auto first = [&base](const dl_phdr_info& info, size_t) {
      base = handleOf(info);
      return true;
    };
    walkModules(first);
    executable.store(base, std::memory_order_relaxed);
  }
  return reinterpret_cast<void*>(base);
}

tModule findLoadedModule(const char* fileName) noexcept {
  uintptr_t found = 0;
  auto named = [&](const dl_phdr_info& info, size_t) {
    const char* path = info.dlpi_name != nullptr ? info.dlpi_name : "";
    if (path[0] == '\0' || std::strcmp(fileNameOf(path), fileName) != 0) return false;
    found = handleOf(info);
    return true;
  };
  walkModules(named);
  return reinterpret_cast<void*>(found);
}

void* findModuleSymbol(tModule module, const char* name) noexcept {
  uintptr_t address = 0;
  // The look-up runs inside the walk, under the loader's list lock, so the
  // module's tables stay mapped while they are read.
  auto lookUp = [&](const dl_phdr_info& info, size_t) {
    if (handleOf(info) != reinterpret_cast<uintptr_t>(module)) return false;
    address = findExport(info, name);
    return true;
  };
  walkModules(lookUp);
  return reinterpret_cast<void*>(address);
}

bool isModuleLoaded(tModule module) noexcept {
  auto listed = [&](const dl_phdr_info& info, size_t) {
    return handleOf(info) == reinterpret_cast<uintptr_t>(module);
  };
  return walkModules(listed);
}

uint64_t moduleListGeneration() noexcept {
  uint64_t generation = 0;
  // The counters are the same in every entry; the first one is enough.
  auto counters = [&](const dl_phdr_info& info, size_t size) {
    if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info.dlpi_subs) {
      generation = info.dlpi_adds + info.dlpi_subs;
    }
    return true;
  };
  walkModules(counters);
  return generation;
}

uint32_t moduleStamp(tModule module) noexcept {
  const auto base = reinterpret_cast<uintptr_t>(module);
  // Entries fill from the first on, so a process with one runtime finds it
  // at the first load.
  for (const std::atomic<uintptr_t>& place : gStampPlaces) {
    // Relaxed: the entry is self-contained, and the module's headers it
    // points into were written by the loader before the module was listed.
    const uintptr_t entry = place.load(std::memory_order_relaxed);
    if ((entry & ~kOffsetBits) != base) continue;
    // The note header (name size, descriptor size, type, name) as words.
    uint32_t note[4];
    std::memcpy(note, reinterpret_cast<const void*>(base + (entry & kOffsetBits)), sizeof note);
    if (note[0] != 4 || note[1] < 4 || note[2] != NT_GNU_BUILD_ID || note[3] != gnuNoteName()) {
      break;  // another module lies there now
    }
    // The first four bytes of the id, little-endian: one load on such a
    // machine.
    uint32_t stamp = 0;
    std::memcpy(&stamp,
                reinterpret_cast<const void*>(base + (entry & kOffsetBits) + kNoteHeaderBytes),
                sizeof stamp);
    if constexpr (std::endian::native == std::endian::big) stamp = __builtin_bswap32(stamp);
    return stamp;
  }
  return stampOfUnremembered(base);
}

}  // namespace nDORVANE100::platform
