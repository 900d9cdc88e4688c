#include "support/allocation_control.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool tCounting = false;
thread_local long tAllocations = 0;
// Allocations still to pass before the one that fails; negative: none fails.
thread_local long tAllocationsToPass = -1;
thread_local bool tFailed = false;

}  // namespace

void* operator new(std::size_t size) {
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

// Every other form goes through the one above, so that each allocation is
// seen and every block is freed the way it was allocated.
void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
  return ::operator new(size, nothrow);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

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

}  // namespace dorvaneu_test
