#include "paired/thread_team.h"

namespace dorvaneu_bench::paired {

ThreadTeam::ThreadTeam(size_t size) {
  members_.reserve(size);
  for (size_t index = 0; index < size; ++index)
    members_.emplace_back([this, index] { work(index); });
}

ThreadTeam::~ThreadTeam() {
  {
    const std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& member : members_) member.join();
}

double ThreadTeam::run(size_t threads, const std::function<void(size_t index)>& job) {
  std::unique_lock<std::mutex> lock(mutex_);
  job_ = &job;
  active_ = threads < members_.size() ? threads : members_.size();
  ready_ = 0;
  done_ = 0;
  ++generation_;
  wake_.notify_all();
  finished_.wait(lock, [this] { return done_ == active_; });
  return std::chrono::duration<double>(end_ - start_).count();
}

void ThreadTeam::work(size_t index) {
  uint64_t seen = 0;
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    if (index >= active_) continue;
    const std::function<void(size_t)>& job = *job_;
    if (++ready_ == active_) {
      start_ = Clock::now();
      go_.store(seen, std::memory_order_release);
    }
    lock.unlock();
    while (go_.load(std::memory_order_acquire) != seen) std::this_thread::yield();
    job(index);
    const Clock::time_point end = Clock::now();
    lock.lock();
    if (done_ == 0 || end > end_) end_ = end;
    if (++done_ == active_) finished_.notify_one();
  }
}

}  // namespace dorvaneu_bench::paired
