// Linux part of the module backend: elf_image.h. Linux code only.
#include "platform/linux/elf_image.h"

#include <elf.h>
#include <unistd.h>

#include <cstring>

#include "platform/linux/digest.h"

namespace nDORVANE100::platform::elf {
namespace {

// The address rounded down to the start of its page. The page size is asked
// for once: asking the system on every forwarded call cost more than the rest
// of a stamp read.
uintptr_t pageStart(uintptr_t address) {
  static const uintptr_t mask = ~(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
  return address & mask;
}

// --- Segments ----------------------------------------------------------------

// A stretch of the module's mapped memory: a table is used only where it
// lies wholly inside one loadable segment.
struct tExtent {
  uintptr_t start = 0;
  uintptr_t end = 0;
  bool holds(uintptr_t address, size_t bytes) const {
    return address >= start && address <= end && bytes <= end - address;
  }
};

// The loadable segment of the module that holds `address`.
tExtent segmentHolding(const tImage& image, uintptr_t address) {
  for (size_t i = 0; i < image.segmentCount; ++i) {
    const ElfW(Phdr)& segment = image.segments[i];
    if (segment.p_type != PT_LOAD) continue;
    const uintptr_t start = image.bias + segment.p_vaddr;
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
uintptr_t addressOf(const tImage& image, uintptr_t value) {
  if (segmentHolding(image, value).end != 0) return value;
  const uintptr_t biased = image.bias + value;
  if (segmentHolding(image, biased).end != 0) return biased;
  return 0;
}

// --- The dynamic symbol table -------------------------------------------------

struct tSymbolTables {
  uintptr_t symbols = 0;  // ElfW(Sym)[]
  tExtent symbolExtent;
  uintptr_t strings = 0;
  size_t stringBytes = 0;
  uintptr_t gnuHash = 0;   // DT_GNU_HASH, preferred
  uintptr_t sysvHash = 0;  // DT_HASH
  uintptr_t versions = 0;  // DT_VERSYM: ElfW(Half) per symbol, or 0
};

bool readSymbolTables(const tImage& image, tSymbolTables* tables) {
  const ElfW(Phdr)* dynamicSegment = nullptr;
  for (size_t i = 0; i < image.segmentCount; ++i) {
    if (image.segments[i].p_type == PT_DYNAMIC) dynamicSegment = &image.segments[i];
  }
  if (dynamicSegment == nullptr) return false;
  const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(image.bias + dynamicSegment->p_vaddr);
  const size_t count = dynamicSegment->p_memsz / sizeof(ElfW(Dyn));
  for (size_t i = 0; i < count && entry[i].d_tag != DT_NULL; ++i) {
    const ElfW(Dyn)& item = entry[i];
    switch (item.d_tag) {
      case DT_SYMTAB:
        tables->symbols = addressOf(image, item.d_un.d_ptr);
        break;
      case DT_STRTAB:
        tables->strings = addressOf(image, item.d_un.d_ptr);
        break;
      case DT_STRSZ:
        tables->stringBytes = item.d_un.d_val;
        break;
      case DT_GNU_HASH:
        tables->gnuHash = addressOf(image, item.d_un.d_ptr);
        break;
      case DT_HASH:
        tables->sysvHash = addressOf(image, item.d_un.d_ptr);
        break;
      case DT_VERSYM:
        tables->versions = addressOf(image, item.d_un.d_ptr);
        break;
      default:
        break;
    }
  }
  if (tables->symbols == 0 || tables->strings == 0) return false;
  if (!segmentHolding(image, tables->strings).holds(tables->strings, tables->stringBytes)) {
    return false;
  }
  tables->symbolExtent = segmentHolding(image, tables->symbols);
  return true;
}

// The symbols that fit between the table's start and the end of its segment.
size_t symbolsInSegment(const tSymbolTables& tables) {
  return (tables.symbolExtent.end - tables.symbols) / sizeof(ElfW(Sym));
}

// The hidden bit of a DT_VERSYM entry: set for a non-default version
// (name@VERSION), which a look-up by bare name never binds.
constexpr ElfW(Half) kHiddenVersion = 0x8000;

// The address of symbol `index` when it is a definition of `name` that the
// module exports, else 0. Not exported: undefined symbols (references to
// other modules, whatever their value), local ones, thread-local ones (their
// value is an offset, not an address), indirect functions (their value is a
// resolver, not the function), hidden versions and valueless definitions.
uintptr_t exportedAddress(const tImage& image, const tSymbolTables& tables, size_t index,
                          const char* name, size_t nameBytes) {
  if (index >= symbolsInSegment(tables)) return 0;
  const auto& symbol =
      *reinterpret_cast<const ElfW(Sym)*>(tables.symbols + index * sizeof(ElfW(Sym)));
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
    if (!segmentHolding(image, version).holds(version, sizeof(ElfW(Half)))) return 0;
    if ((*reinterpret_cast<const ElfW(Half)*>(version) & kHiddenVersion) != 0) return 0;
  }
  return symbol.st_shndx == SHN_ABS ? symbol.st_value : image.bias + symbol.st_value;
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

// The GNU hash table. Layout: nbuckets, symoffset, bloom words, bloom shift;
// the bloom filter (words of the ELF class's address size, which is the
// native pointer size: uintptr_t); nbuckets bucket words; then one chain word
// per symbol from symoffset on, its low bit marking the end of a chain.
struct tGnuHashTable {
  tExtent extent;
  uint32_t bucketCount = 0;
  uint32_t firstHashed = 0;  // symoffset
  uint32_t bloomWords = 0;
  uint32_t bloomShift = 0;
  uintptr_t bloom = 0;
  uintptr_t buckets = 0;
  uintptr_t chains = 0;

  uint32_t bucket(uint32_t index) const {
    return reinterpret_cast<const uint32_t*>(buckets)[index];
  }
  // The chain word of symbol `index` (at least firstHashed), or none when it
  // lies outside the table's segment.
  bool chainWord(uint32_t index, uint32_t* word) const {
    const uintptr_t link = chains + static_cast<size_t>(index - firstHashed) * sizeof(uint32_t);
    if (!extent.holds(link, sizeof(uint32_t))) return false;
    *word = *reinterpret_cast<const uint32_t*>(link);
    return true;
  }
};

bool readGnuHashTable(const tImage& image, uintptr_t address, tGnuHashTable* table) {
  table->extent = segmentHolding(image, address);
  if (!table->extent.holds(address, 4 * sizeof(uint32_t))) return false;
  const auto* header = reinterpret_cast<const uint32_t*>(address);
  table->bucketCount = header[0];
  table->firstHashed = header[1];
  table->bloomWords = header[2];
  table->bloomShift = header[3];
  if (table->bucketCount == 0 || table->bloomWords == 0) return false;
  table->bloom = address + 4 * sizeof(uint32_t);
  table->buckets = table->bloom + static_cast<size_t>(table->bloomWords) * sizeof(uintptr_t);
  table->chains = table->buckets + static_cast<size_t>(table->bucketCount) * sizeof(uint32_t);
  return table->extent.holds(table->bloom, table->chains - table->bloom);
}

uintptr_t findByGnuHash(const tImage& image, const tSymbolTables& tables, const char* name,
                        size_t nameBytes) {
  tGnuHashTable table;
  if (!readGnuHashTable(image, tables.gnuHash, &table)) return 0;
  const uint32_t hash = gnuHashOf(name);
  constexpr uint32_t kWordBits = 8 * sizeof(uintptr_t);
  const uintptr_t word =
      reinterpret_cast<const uintptr_t*>(table.bloom)[(hash / kWordBits) % table.bloomWords];
  const uintptr_t mask = (uintptr_t{1} << (hash % kWordBits)) |
                         (uintptr_t{1} << ((hash >> (table.bloomShift % kWordBits)) % kWordBits));
  if ((word & mask) != mask) return 0;

  uint32_t index = table.bucket(hash % table.bucketCount);
  if (index < table.firstHashed) return 0;  // empty bucket
  for (;; ++index) {
    uint32_t chained = 0;
    if (!table.chainWord(index, &chained)) return 0;
    if ((chained | 1u) == (hash | 1u)) {
      if (const uintptr_t address = exportedAddress(image, tables, index, name, nameBytes)) {
        return address;
      }
    }
    if ((chained & 1u) != 0) return 0;
  }
}

// The System V hash table. Layout: nbucket, nchain, nbucket bucket words,
// nchain chain words; a chain ends at index 0. nchain is the number of
// symbols.
struct tSysvHashTable {
  uint32_t bucketCount = 0;
  uint32_t chainCount = 0;
  const uint32_t* buckets = nullptr;
  const uint32_t* chain = nullptr;
};

bool readSysvHashTable(const tImage& image, uintptr_t address, tSysvHashTable* table) {
  const tExtent extent = segmentHolding(image, address);
  if (!extent.holds(address, 2 * sizeof(uint32_t))) return false;
  const auto* words = reinterpret_cast<const uint32_t*>(address);
  table->bucketCount = words[0];
  table->chainCount = words[1];
  if (table->bucketCount == 0) return false;
  if (!extent.holds(address, (2 + static_cast<size_t>(table->bucketCount) +
                              static_cast<size_t>(table->chainCount)) *
                                 sizeof(uint32_t))) {
    return false;
  }
  table->buckets = words + 2;
  table->chain = table->buckets + table->bucketCount;
  return true;
}

uintptr_t findBySysvHash(const tImage& image, const tSymbolTables& tables, const char* name,
                         size_t nameBytes) {
  tSysvHashTable table;
  if (!readSysvHashTable(image, tables.sysvHash, &table)) return 0;
  // At most one visit per symbol, so a looped chain cannot hold the walk.
  uint32_t index = table.buckets[sysvHashOf(name) % table.bucketCount];
  for (uint32_t steps = 0;
       index != STN_UNDEF && index < table.chainCount && steps < table.chainCount;
       ++steps, index = table.chain[index]) {
    if (const uintptr_t address = exportedAddress(image, tables, index, name, nameBytes)) {
      return address;
    }
  }
  return 0;
}

// How many entries the dynamic symbol table has, which the dynamic section
// does not say: the System V table's chain count, else one past the last
// symbol of the GNU table's longest-reaching chain, at most what fits in the
// table's segment; 0 without a hash table.
size_t symbolCount(const tImage& image, const tSymbolTables& tables) {
  const size_t fitting = symbolsInSegment(tables);
  tSysvHashTable sysv;
  if (tables.sysvHash != 0 && readSysvHashTable(image, tables.sysvHash, &sysv)) {
    return sysv.chainCount < fitting ? sysv.chainCount : fitting;
  }
  tGnuHashTable gnu;
  if (tables.gnuHash == 0 || !readGnuHashTable(image, tables.gnuHash, &gnu)) return 0;
  uint32_t last = 0;
  for (uint32_t bucket = 0; bucket < gnu.bucketCount; ++bucket) {
    if (gnu.bucket(bucket) > last) last = gnu.bucket(bucket);
  }
  if (last < gnu.firstHashed) return gnu.firstHashed < fitting ? gnu.firstHashed : fitting;
  for (uint32_t chained = 0; last < fitting && gnu.chainWord(last, &chained); ++last) {
    if ((chained & 1u) != 0) return last + 1;
  }
  return last < fitting ? last : fitting;
}

}  // namespace

uintptr_t handleOf(const tImage& image) noexcept {
  for (size_t i = 0; i < image.segmentCount; ++i) {
    if (image.segments[i].p_type == PT_LOAD) {
      return pageStart(image.bias + image.segments[i].p_vaddr);
    }
  }
  return 0;
}

bool imageAt(uintptr_t base, tImage* image) noexcept {
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(base);
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) return false;
  const size_t tableBytes = static_cast<size_t>(header->e_phnum) * sizeof(ElfW(Phdr));
  if (header->e_phoff > kFirstPageBytes || tableBytes > kFirstPageBytes - header->e_phoff) {
    return false;
  }
  image->segments = reinterpret_cast<const ElfW(Phdr)*>(base + header->e_phoff);
  image->segmentCount = header->e_phnum;
  // The load bias: the first loadable segment's page is mapped at `base`.
  image->bias = 0;
  for (size_t i = 0; i < image->segmentCount; ++i) {
    if (image->segments[i].p_type == PT_LOAD) {
      image->bias = base - pageStart(image->segments[i].p_vaddr);
      return true;
    }
  }
  return false;
}

uintptr_t findExport(const tImage& image, const char* name) noexcept {
  tSymbolTables tables;
  if (!readSymbolTables(image, &tables)) return 0;
  const size_t nameBytes = std::strlen(name);
  if (tables.gnuHash != 0) return findByGnuHash(image, tables, name, nameBytes);
  if (tables.sysvHash != 0) return findBySysvHash(image, tables, name, nameBytes);
  return 0;
}

uintptr_t findBuildIdNote(const tImage& image) noexcept {
  for (size_t i = 0; i < image.segmentCount; ++i) {
    const ElfW(Phdr)& segment = image.segments[i];
    if (segment.p_type != PT_NOTE) continue;
    uintptr_t cursor = image.bias + segment.p_vaddr;
    const uintptr_t end = cursor + segment.p_memsz;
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

uint32_t shortBuildIdStamp(uintptr_t note, uint32_t idBytes) noexcept {
  const auto* id = reinterpret_cast<const unsigned char*>(note + kNoteHeaderBytes);
  uint32_t stamp = 0;
  for (size_t i = 0; i < idBytes && i < sizeof stamp; ++i) {
    stamp |= static_cast<uint32_t>(id[i]) << (8 * i);
  }
  return stamp;
}

uint32_t contentStamp(const tImage& image) noexcept {
  tDigest digest;
  digest.add(reinterpret_cast<uintptr_t>(image.segments), image.segmentCount * sizeof(ElfW(Phdr)));
  tSymbolTables tables;
  if (readSymbolTables(image, &tables)) {
    digest.add(tables.symbols, symbolCount(image, tables) * sizeof(ElfW(Sym)));
    digest.add(tables.strings, tables.stringBytes);
  }
  return digest.folded();
}

}  // namespace nDORVANE100::platform::elf
