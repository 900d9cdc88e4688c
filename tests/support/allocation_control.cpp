#include "support/allocation_control.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

thread_local bool tCounting = false;
thread_local long tAllocations = 0;
// Allocations still to pass before the one that fails; negative: none fails.
thread_local long tAllocationsToPass = -1;
thread_local bool tFailed = false;
// The observer of the calling thread's frees (FreeObserver), and whether it
// is running.
thread_local void (*tObserveFree)(void*) = nullptr;
thread_local void* tObserverContext = nullptr;
thread_local bool tObserving = false;

// Code whose allocations are neither counted nor refused (passAllocationsFrom).
std::atomic<const unsigned char*> gPassedBegin{nullptr};
std::atomic<const unsigned char*> gPassedEnd{nullptr};

bool isPassed(const void* caller) {
  const auto* address = static_cast<const unsigned char*>(caller);
  return address >= gPassedBegin.load(std::memory_order_relaxed) &&
         address < gPassedEnd.load(std::memory_order_relaxed);
}

// Every form of operator new ends here, with the address it was called from.
void* allocate(std::size_t size, const void* caller) {
  if (isPassed(caller)) {
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
  }
  if (tAllocationsToPass == 0) {
    tAllocationsToPass = -1;
    tFailed = true;
    throw std::bad_alloc();
  }
  if (tAllocationsToPass > 0) --tAllocationsToPass;
  if (tCounting) ++tAllocations;
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  throw std::bad_alloc();
}

// Every form of operator delete ends here.
void release(void* block) noexcept {
  if (block != nullptr && tObserveFree != nullptr && !tObserving) {
    tObserving = true;
    tObserveFree(tObserverContext);
    tObserving = false;
  }
  std::free(block);
}

void* allocateOrNull(std::size_t size, const void* caller) noexcept {
  try {
    return allocate(size, caller);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// Every form goes through allocate(), so that each allocation is seen and
// every block is freed the way it was allocated.
void* operator new(std::size_t size) { return allocate(size, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return allocate(size, __builtin_return_address(0)); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, __builtin_return_address(0));
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, __builtin_return_address(0));
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }

namespace dorvaneu_test {

AllocationCounter::AllocationCounter() {
  tAllocations = 0;
  tCounting = true;
}

AllocationCounter::~AllocationCounter() { tCounting = false; }

long AllocationCounter::count() const { return tAllocations; }

FailingAllocation::FailingAllocation(long allocationsToPass) {
  tFailed = false;
  tAllocationsToPass = allocationsToPass;
}

FailingAllocation::~FailingAllocation() { tAllocationsToPass = -1; }

bool FailingAllocation::happened() const { return tFailed; }

FreeObserver::FreeObserver(void (*observe)(void* context), void* context) {
  tObserverContext = context;
  tObserveFree = observe;
}

FreeObserver::~FreeObserver() {
  tObserveFree = nullptr;
  tObserverContext = nullptr;
}

void passAllocationsFrom(const void* begin, const void* end) {
  gPassedEnd.store(nullptr, std::memory_order_relaxed);
  gPassedBegin.store(static_cast<const unsigned char*>(begin), std::memory_order_relaxed);
  gPassedEnd.store(static_cast<const unsigned char*>(end), std::memory_order_relaxed);
}

}  // namespace dorvaneu_test
