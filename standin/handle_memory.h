// The stand-in runtime's memory manager: relocatable blocks reached through
// handles, with the accounting and fault injection that tests read through
// the control interface (zkrt_control.h). Strictness rules are listed there.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace zkrt {

class tHandleMemory {
 public:
  using Handle = void**;

  tHandleMemory() = default;
  ~tHandleMemory();
  tHandleMemory(const tHandleMemory&) = delete;
  tHandleMemory& operator=(const tHandleMemory&) = delete;

  // The runtime functions (each counts its own call).
  Handle allocate(uint64_t byteCount);
  int32_t resize(Handle handle, uint64_t byteCount);
  int32_t resizeArray(int32_t elementTypeCode, int32_t dimensionCount, Handle* variable,
                      int64_t elementCount);
  void copy(const void* source, void* destination, uint64_t byteCount);
  void zero(void* destination, uint64_t byteCount);
  void release(Handle handle);
  uint64_t handleSize(Handle handle);
  void countCall(int32_t function);

  // The control interface.
  int64_t liveHandleCount();
  int64_t callCount(int32_t function);
  int64_t misuseCount();
  void failAllocation(int64_t nth);
  void failResize(int64_t nth);
  void reset();
  Handle newHandleWithoutData();
  bool isLive(Handle handle);
  int64_t blockBytes(Handle handle);
  void forgetFreedHandles();

 private:
  struct tBlock {
    uint64_t bytes;
  };

  // All of these expect lock_ held.
  unsigned char* newBlock(uint64_t byteCount);
  void dropBlock(unsigned char* block);
  Handle allocateLocked(uint64_t byteCount);
  int32_t resizeLocked(Handle handle, uint64_t byteCount);
  bool takesFault(int64_t& countdown);
  bool rangeOverrunsBlock(const void* start, uint64_t byteCount) const;
  bool rangeTouchesReleasedBlock(const void* start, uint64_t byteCount) const;

  std::mutex lock_;
  std::unordered_map<Handle, uint64_t> live_;  // handle -> byte count of its block
  std::unordered_set<Handle> retired_;         // freed master pointers, never reused
  std::map<const unsigned char*, tBlock> blocks_;
  // Poisoned blocks whose release is held back, so that the system cannot
  // hand the same address out again at once: a block that moves twice never
  // lands where it was.
  std::deque<unsigned char*> quarantine_;
  // The same held-back blocks with their sizes: a copy that reaches into one
  // went through a stale address (a block that moved, or was freed).
  std::map<const unsigned char*, uint64_t> releasedBlocks_;
  int64_t calls_[16] = {};
  int64_t misuses_ = 0;
  int64_t allocationFaultIn_ = 0;
  int64_t resizeFaultIn_ = 0;
};

tHandleMemory& handleMemory();

}  // namespace zkrt
