// A fixed team of threads that runs one job at a time on some of its
// members, all starting together, and times it from the common start to the
// end of the last member. Idle members sleep, so that they take no processor
// from a block that runs on fewer threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dorvaneu_bench::paired {

class ThreadTeam {
 public:
  explicit ThreadTeam(size_t size);
  ~ThreadTeam();
  ThreadTeam(const ThreadTeam&) = delete;
  ThreadTeam& operator=(const ThreadTeam&) = delete;

  // Runs job(index) on members 0 .. threads - 1 and answers the seconds from
  // the moment the last of them was ready to the end of the last job.
  double run(size_t threads, const std::function<void(size_t index)>& job);

 private:
  using Clock = std::chrono::steady_clock;

  void work(size_t index);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  // Guarded by mutex_.
  uint64_t generation_ = 0;
  size_t active_ = 0;
  size_t ready_ = 0;
  size_t done_ = 0;
  bool stopping_ = false;
  const std::function<void(size_t)>* job_ = nullptr;
  Clock::time_point start_;
  Clock::time_point end_;
  // The generation whose job may start: members that are ready spin on it
  // rather than sleep, so that none starts late by a wake-up. Written with
  // release by the last member to get ready, after start_; read with
  // acquire.
  std::atomic<uint64_t> go_{0};
  std::vector<std::thread> members_;
};

}  // namespace dorvaneu_bench::paired
