// Control over the library's own heap use, for the test programs that link
// this support: it replaces the global operator new and delete, and lets a
// test count the allocations of the calling thread, make one of them fail
// (a countdown allocator) or look on as it frees blocks. Other threads are
// never affected.
#pragma once

namespace dorvaneu_test {

// Counts the calling thread's allocations while it is alive.
class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  long count() const;
};

// Counts the allocations that `operation` makes on the calling thread.
template <typename Operation>
long allocationsOf(Operation&& operation) {
  AllocationCounter counter;
  operation();
  return counter.count();
}

// While alive, the allocation of the calling thread that follows
// `allocationsToPass` successful ones throws std::bad_alloc.
class FailingAllocation {
 public:
  explicit FailingAllocation(long allocationsToPass);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the chosen allocation has happened (and failed) yet.
  bool happened() const;
};

// While alive, calls observe(context) on the calling thread each time that
// thread is about to free a block through operator delete, except for
// blocks that observe itself frees.
class FreeObserver {
 public:
  FreeObserver(void (*observe)(void* context), void* context);
  ~FreeObserver();
  FreeObserver(const FreeObserver&) = delete;
  FreeObserver& operator=(const FreeObserver&) = delete;
};

// Allocations requested by code inside [begin, end), on any thread, are
// neither counted nor refused. For a module that shares this program's
// operator new but is not under test: on Linux the stand-in runtime's C++
// runtime allocates through it too, and refusing the runtime's own
// bookkeeping would test the runtime, not the library. One range per
// program; an empty range (the default) passes nothing.
void passAllocationsFrom(const void* begin, const void* end);

}  // namespace dorvaneu_test
