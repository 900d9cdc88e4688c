/*
 * Serves relocatable memory through handles and keeps enough records to tell a correct use from a
 * stale or overrunning one. A block's address is in blocks_ while it is in use, then in both
 * quarantine_ and releasedBlocks_ until it goes back to the system; a handle moves from live_ to
 * retired_ when freed. Public methods take lock_ once and then work through the private helpers,
 * which must not lock again because the mutex is not recursive. Resizing allocates, copies and
 * only then drops the old block, so a refusal leaves the handle as it was.
 */
#include "handle_memory.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "zkrt_control.h"

namespace zkrt {
namespace {

constexpr unsigned char kFreedByte = 0xDD;
constexpr unsigned char kGrownByte = 0xCD;
// What a freed handle's master pointer holds: not a canonical address, so a
// read through a freed handle faults at once instead of reading stale data.
const uintptr_t kFreedMaster = static_cast<uintptr_t>(0xDDDDDDDDDDDDDDDDull);
// Requests above this are refused as if memory were exhausted, so that a
// bogus size never reaches the system allocator.
constexpr uint64_t kLargestBlock = uint64_t{1} << 33;
// How many released blocks are held back before they go to the system.
constexpr size_t kQuarantinedBlocks = 1024;

// Answers 0 for an unsupported type code, which resizeArray counts as a misuse.
int64_t elementBytes(int32_t elementTypeCode) {
  switch (elementTypeCode) {
    case 5:
      return 1;  // bytes
    case 7:
      return 4;  // unsigned 32-bit numbers
    default:
      return 0;
  }
}

}  // namespace

// Built on first use, which the language makes safe even when several threads arrive together.
tHandleMemory& handleMemory() {
  static tHandleMemory memory;
  return memory;
}

tHandleMemory::~tHandleMemory() {
  for (auto& [handle, bytes] : live_) {
    std::free(*handle);
    delete handle;
  }
  // Only master pointers are left here: the block of a retired handle is either still in
  // quarantine_ or already back with the system.
  for (Handle handle : retired_) delete handle;
  for (unsigned char* block : quarantine_) std::free(block);
}

void tHandleMemory::countCall(int32_t function) {
  std::lock_guard<std::mutex> guard(lock_);
  if (function >= 0 && function < kZkrtFunctionCount) ++calls_[function];
}

unsigned char* tHandleMemory::newBlock(uint64_t byteCount) {
  if (byteCount > kLargestBlock) return nullptr;
  // One byte at least, so that an empty block still has an address of its own.
  auto* block = static_cast<unsigned char*>(std::malloc(byteCount == 0 ? 1 : byteCount));
  // Records the requested size, not the one byte obtained for an empty block, so the range checks
  // still treat that block as having no room.
  if (block != nullptr) blocks_[block] = tBlock{byteCount};
  return block;
}

// Takes the block out of the live records, poisons it and queues it. When the 1025th block
// arrives, the oldest one is freed.
void tHandleMemory::dropBlock(unsigned char* block) {
  if (block == nullptr) return;
  auto found = blocks_.find(block);
  const uint64_t bytes = found == blocks_.end() ? 0 : found->second.bytes;
  if (found != blocks_.end()) blocks_.erase(found);
  // An empty block was obtained as one byte, so one byte is poisoned and recorded for it.
  std::memset(block, kFreedByte, bytes == 0 ? 1 : bytes);
  quarantine_.push_back(block);
  releasedBlocks_[block] = bytes == 0 ? 1 : bytes;
  if (quarantine_.size() > kQuarantinedBlocks) {
    // The record must go together with the block; otherwise a later block at the same address
    // would be taken for a released one.
    releasedBlocks_.erase(quarantine_.front());
    std::free(quarantine_.front());
    quarantine_.pop_front();
  }
}

// Counts an armed failure down by one call. Armed with 3, two calls pass, the third answers true
// and leaves 0, which is the disarmed state.
bool tHandleMemory::takesFault(int64_t& countdown) {
  if (countdown <= 0) return false;
  return --countdown == 0;
}

// Neither counts a call nor consumes an armed allocation failure, so resizeArray can create a
// handle without affecting either.
tHandleMemory::Handle tHandleMemory::allocateLocked(uint64_t byteCount) {
  unsigned char* block = newBlock(byteCount);
  if (block == nullptr) return nullptr;
  std::memset(block, 0, byteCount);
  Handle handle = new void*(block);
  live_[handle] = byteCount;
  return handle;
}

tHandleMemory::Handle tHandleMemory::allocate(uint64_t byteCount) {
  std::lock_guard<std::mutex> guard(lock_);
  ++calls_[kZkrtAllocHandle];
  if (takesFault(allocationFaultIn_)) return nullptr;
  return allocateLocked(byteCount);
}

int32_t tHandleMemory::resizeLocked(Handle handle, uint64_t byteCount) {
  auto found = live_.find(handle);
  if (found == live_.end()) {
    ++misuses_;
    return ZKRT_RESIZE_REFUSED;
  }
  // Always a new block, allocated while the old one still exists, so the
  // address changes on every resize.
  unsigned char* block = newBlock(byteCount);
  // Nothing has been changed yet, so the handle keeps its old block and size.
  if (block == nullptr) return ZKRT_RESIZE_REFUSED;
  auto* old = static_cast<unsigned char*>(*handle);
  // Growing from 10 to 16 bytes copies 10 and fills 6 with kGrownByte; shrinking from 16 to 10
  // copies 10 and fills none. A handle without data copies nothing.
  const uint64_t kept =
      old == nullptr ? 0 : (found->second < byteCount ? found->second : byteCount);
  if (kept > 0) std::memcpy(block, old, kept);
  std::memset(block + kept, kGrownByte, byteCount - kept);
  dropBlock(old);
  *handle = block;
  found->second = byteCount;
  return 0;
}

int32_t tHandleMemory::resize(Handle handle, uint64_t byteCount) {
  std::lock_guard<std::mutex> guard(lock_);
  ++calls_[kZkrtResizeHandle];
  // An armed failure is used up before the handle is looked up, so even a call with a dead handle
  // consumes it.
  if (takesFault(resizeFaultIn_)) return ZKRT_RESIZE_REFUSED;
  return resizeLocked(handle, byteCount);
}

int32_t tHandleMemory::resizeArray(int32_t elementTypeCode, int32_t dimensionCount,
                                   Handle* variable, int64_t elementCount) {
  std::lock_guard<std::mutex> guard(lock_);
  ++calls_[kZkrtResizeArray];
  const int64_t width = elementBytes(elementTypeCode);
  // Bounding the count first keeps the size computation below from overflowing. A count within the
  // bound can still give too large a block, which newBlock refuses without a misuse being counted.
  if (variable == nullptr || dimensionCount != 1 || width == 0 || elementCount < 0 ||
      elementCount > static_cast<int64_t>(kLargestBlock)) {
    ++misuses_;
    return ZKRT_RESIZE_REFUSED;
  }
  if (takesFault(resizeFaultIn_)) return ZKRT_RESIZE_REFUSED;
  // Room for the count and the elements; writing the count is the caller's job.
  const uint64_t bytes = 4 + static_cast<uint64_t>(width) * static_cast<uint64_t>(elementCount);
  // A null variable gets a fresh, zero-filled handle; it stays null if memory is refused. Ten
  // elements of type code 7 take 4 + 4 * 10 = 44 bytes.
  if (*variable == nullptr) {
    *variable = allocateLocked(bytes);
    return *variable == nullptr ? ZKRT_RESIZE_REFUSED : 0;
  }
  return resizeLocked(*variable, bytes);
}

// Finds the live block containing the start and compares the length with what remains: from offset
// 8 of a 10-byte block, 2 bytes fit and 3 overrun. A start outside the live blocks answers false,
// since memory from elsewhere may be passed too.
bool tHandleMemory::rangeOverrunsBlock(const void* start, uint64_t byteCount) const {
  const auto* first = static_cast<const unsigned char*>(start);
  auto after = blocks_.upper_bound(first);
  if (after == blocks_.begin()) return false;
  const auto& [blockStart, block] = *std::prev(after);
  const uint64_t offset = static_cast<uint64_t>(first - blockStart);
  // The start of an empty block counts as inside it, so that touching even one byte there is an
  // overrun.
  if (offset >= block.bytes && !(offset == 0 && block.bytes == 0)) return false;  // not inside
  return byteCount > block.bytes - offset;
}

bool tHandleMemory::rangeTouchesReleasedBlock(const void* start, uint64_t byteCount) const {
  const auto* first = static_cast<const unsigned char*>(start);
  // The last released block that starts before the range ends.
  auto after = releasedBlocks_.lower_bound(first + byteCount);
  if (after == releasedBlocks_.begin()) return false;
  const auto& [blockStart, bytes] = *std::prev(after);
  // Released blocks don't overlap, so if this one ends before the range starts, the earlier ones
  // do too.
  return first < blockStart + bytes;
}

void tHandleMemory::copy(const void* source, void* destination, uint64_t byteCount) {
  std::lock_guard<std::mutex> guard(lock_);
  ++calls_[kZkrtCopyBytes];
  // Zero bytes are accepted before the pointers are checked, so null is no misuse here.
  if (byteCount == 0) return;
  if (source == nullptr || destination == nullptr || rangeOverrunsBlock(source, byteCount) ||
      rangeOverrunsBlock(destination, byteCount) || rangeTouchesReleasedBlock(source, byteCount) ||
      rangeTouchesReleasedBlock(destination, byteCount)) {
    ++misuses_;
    return;
  }
  // Source and destination may overlap within one block. The lock is still held, so neither block
  // can be released after the checks.
  std::memmove(destination, source, byteCount);
}

void tHandleMemory::zero(void* destination, uint64_t byteCount) {
  std::lock_guard<std::mutex> guard(lock_);
  ++calls_[kZkrtZeroBytes];
  if (byteCount == 0) return;
  if (destination == nullptr || rangeOverrunsBlock(destination, byteCount) ||
      rangeTouchesReleasedBlock(destination, byteCount)) {
    ++misuses_;
    return;
  }
  std::memset(destination, 0, byteCount);
}

void tHandleMemory::release(Handle handle) {
  std::lock_guard<std::mutex> guard(lock_);
  ++calls_[kZkrtFreeHandle];
  auto found = live_.find(handle);
  if (found == live_.end()) {  // null, unknown or already freed
    ++misuses_;
    return;
  }
  dropBlock(static_cast<unsigned char*>(*handle));
  *handle = reinterpret_cast<void*>(kFreedMaster);
  live_.erase(found);
  // Keeping the master pointer allocated stops a new handle from getting its address, so a second
  // free is still recognised.
  retired_.insert(handle);
}

uint64_t tHandleMemory::handleSize(Handle handle) {
  std::lock_guard<std::mutex> guard(lock_);
  ++calls_[kZkrtHandleSize];
  auto found = live_.find(handle);
  if (found == live_.end()) {
    ++misuses_;
    return 0;
  }
  return *handle == nullptr ? 0 : found->second;
}

int64_t tHandleMemory::liveHandleCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int64_t>(live_.size());
}

int64_t tHandleMemory::callCount(int32_t function) {
  std::lock_guard<std::mutex> guard(lock_);
  if (function < 0 || function >= kZkrtFunctionCount) return -1;
  return calls_[function];
}

int64_t tHandleMemory::misuseCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return misuses_;
}

void tHandleMemory::failAllocation(int64_t nth) {
  std::lock_guard<std::mutex> guard(lock_);
  allocationFaultIn_ = nth;
}

void tHandleMemory::failResize(int64_t nth) {
  std::lock_guard<std::mutex> guard(lock_);
  resizeFaultIn_ = nth;
}

void tHandleMemory::reset() {
  std::lock_guard<std::mutex> guard(lock_);
  for (int64_t& calls : calls_) calls = 0;
  misuses_ = 0;
  allocationFaultIn_ = 0;
  resizeFaultIn_ = 0;
}

tHandleMemory::Handle tHandleMemory::newHandleWithoutData() {
  std::lock_guard<std::mutex> guard(lock_);
  Handle handle = new void*(nullptr);
  // There is no entry in blocks_; a later resize gives the handle its first block.
  live_[handle] = 0;
  return handle;
}

bool tHandleMemory::isLive(Handle handle) {
  std::lock_guard<std::mutex> guard(lock_);
  return live_.count(handle) != 0;
}

int64_t tHandleMemory::blockBytes(Handle handle) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = live_.find(handle);
  if (found == live_.end()) return -1;
  return *handle == nullptr ? 0 : static_cast<int64_t>(found->second);
}

void tHandleMemory::forgetFreedHandles() {
  std::lock_guard<std::mutex> guard(lock_);
  for (Handle handle : retired_) delete handle;
  retired_.clear();
}

}  // namespace zkrt
