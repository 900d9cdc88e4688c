// A lean runtime memory manager for the benchmarks: the ten memory-manager
// functions a runtime module exports, backed by plain malloc. Unlike the
// stand-in runtime of the tests it neither poisons nor moves blocks on
// purpose and keeps no accounting, so that the runtime's own share of a
// measured call stays small; the benchmarks measure that share on its own.
//
// A handle is the address of a master pointer; the master pointer is the
// first field of a small record that also remembers the block's size.
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct HandleRecord {
  void* block;  // the master pointer: a handle points here
  uint64_t size;
};

HandleRecord* recordOf(void** handle) { return reinterpret_cast<HandleRecord*>(handle); }

// Grows or shrinks the block to `size` bytes; bytes beyond the old size come
// zeroed, as they do from a fresh allocation. 0 on success.
int32_t resizeRecord(HandleRecord* record, uint64_t size) {
  void* block = std::realloc(record->block, size == 0 ? 1 : size);
  if (block == nullptr) return 2;
  if (size > record->size) {
    std::memset(static_cast<char*>(block) + record->size, 0, size - record->size);
  }
  record->block = block;
  record->size = size;
  return 0;
}

uint64_t elementSize(int32_t typeCode) {
  switch (typeCode) {
    case 5:
      return 1;  // bytes
    case 7:
      return 4;  // unsigned 32-bit numbers
    default:
      return 8;  // handles
  }
}

}  // namespace

#ifdef _WIN32
#define LEAN_RUNTIME_VISIBLE __declspec(dllexport)
#else
#define LEAN_RUNTIME_VISIBLE __attribute__((visibility("default")))
#endif
#define LEAN_RUNTIME_EXPORT extern "C" LEAN_RUNTIME_VISIBLE

// The version symbol a runtime exports (major version in the low 16 bits,
// minor in the high 16 bits), as the stand-in runtime of the tests does.
// Defined in a linkage block: `extern "C" uint32_t x = 1;` is a declaration
// marked extern and initialised, which GCC warns about.
extern "C" {
LEAN_RUNTIME_VISIBLE uint32_t gZKRTVersion = 1;
}

LEAN_RUNTIME_EXPORT void** ZkAllocHandle(uint64_t byteCount) {
  auto* record = static_cast<HandleRecord*>(std::malloc(sizeof(HandleRecord)));
  if (record == nullptr) return nullptr;
  record->block = std::calloc(1, byteCount == 0 ? 1 : byteCount);
  if (record->block == nullptr) {
    std::free(record);
    return nullptr;
  }
  record->size = byteCount;
  return &record->block;
}

LEAN_RUNTIME_EXPORT int32_t ZkResizeHandle(void** handle, uint64_t byteCount) {
  if (handle == nullptr) return 1;
  return resizeRecord(recordOf(handle), byteCount);
}

LEAN_RUNTIME_EXPORT int32_t ZkResizeArray(int32_t elementTypeCode, int32_t dimensionCount,
                                          void*** handleVariable, int64_t elementCount) {
  if (handleVariable == nullptr || dimensionCount != 1 || elementCount < 0) return 1;
  const uint64_t size = 4 + elementSize(elementTypeCode) * static_cast<uint64_t>(elementCount);
  if (*handleVariable == nullptr) {
    *handleVariable = ZkAllocHandle(size);
    return *handleVariable == nullptr ? 2 : 0;
  }
  return resizeRecord(recordOf(*handleVariable), size);
}

LEAN_RUNTIME_EXPORT void ZkCopyBytes(const void* source, void* destination, uint64_t byteCount) {
  std::memmove(destination, source, byteCount);
}

LEAN_RUNTIME_EXPORT void ZkFreeHandle(void** handle) {
  if (handle == nullptr) return;
  std::free(recordOf(handle)->block);
  std::free(recordOf(handle));
}

LEAN_RUNTIME_EXPORT int32_t ZkCharCount(const char* text) {
  return static_cast<int32_t>(std::strlen(text));
}

LEAN_RUNTIME_EXPORT void ZkZeroBytes(void* destination, uint64_t byteCount) {
  std::memset(destination, 0, byteCount);
}

LEAN_RUNTIME_EXPORT int32_t ZkCompareChars(const char* left, const char* right) {
  return std::strcmp(left, right);
}

LEAN_RUNTIME_EXPORT uint64_t ZkHandleSize(void** handle) {
  return handle == nullptr ? 0 : recordOf(handle)->size;
}

LEAN_RUNTIME_EXPORT void ZkLowerCase(char* text, uint64_t byteCount) {
  for (uint64_t i = 0; i < byteCount; ++i) {
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
  }
}
