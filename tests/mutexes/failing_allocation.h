// Lets a test make one chosen allocation of the calling thread fail: this
// test program replaces the global operator new, which throws
// std::bad_alloc for the allocation so chosen and otherwise allocates as
// usual. Other threads are never affected.
#pragma once

namespace dorvaneu_test {

class FailingAllocation {
 public:
  // The allocation after `allocationsToPass` successful ones fails.
  explicit FailingAllocation(int allocationsToPass);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the chosen allocation has happened (and failed) yet.
  bool happened() const;
};

}  // namespace dorvaneu_test
