#include "platform/d3d9/raster/raster_workers.h"

#include <algorithm>

namespace d3d9 {

namespace {

// The copies of a batch through memory gain little beyond this many threads.
constexpr unsigned kDefaultMaxThreads = 8;

}  // namespace

RasterWorkers::RasterWorkers()
    : RasterWorkers(std::clamp(std::thread::hardware_concurrency(), 1u, kDefaultMaxThreads), Banding{}) {}

RasterWorkers::RasterWorkers(unsigned threads, Banding banding) : banding_(banding) {
  try {
    threads_.reserve(threads);
    for (unsigned i = 1; i < threads; ++i) threads_.emplace_back([this, i] { Work(i); });
  } catch (const std::exception&) {
    // Fewer threads draw the same pixels.
  }
}

RasterWorkers::~RasterWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void RasterWorkers::Take(unsigned thread) {
  // Indices are handed out under the lock; a batch has a few dozen of them, each a band of rows.
  std::unique_lock<std::mutex> lock(mutex_);
  const auto& job = *job_;
  while (next_ < count_) {
    const std::size_t index = next_++;
    lock.unlock();
    try {
      job(thread, index);
    } catch (...) {
      lock.lock();
      if (!failure_) failure_ = std::current_exception();
      next_ = count_;
      continue;
    }
    lock.lock();
  }
}

void RasterWorkers::Work(unsigned thread) {
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || batch_ != seen; });
    if (stopping_) return;
    seen = batch_;
    lock.unlock();
    Take(thread);
    lock.lock();
    if (--running_ == 0) done_.notify_one();
  }
}

void RasterWorkers::Run(std::size_t count, const std::function<void(unsigned thread, std::size_t index)>& job) {
  if (count == 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    count_ = count;
    next_ = 0;
    failure_ = nullptr;
    running_ = static_cast<unsigned>(threads_.size());
    ++batch_;
  }
  if (!threads_.empty()) wake_.notify_all();
  Take(0);
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return running_ == 0; });
    job_ = nullptr;
    failure = failure_;
    failure_ = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace d3d9
