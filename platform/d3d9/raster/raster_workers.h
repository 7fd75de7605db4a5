// A few threads that draw the rows of one batch side by side. Each runs bands of whole rows, and
// a row's pixels depend only on that row's own pixels, depth and owed clear, so a banded draw
// leaves exactly the pixels of one drawn row after row, whichever thread takes which band.
//
// Between batches the workers wait on a condition variable and hold nothing, so that a fork from
// another thread (a message box starting its helper) never finds one inside the allocator or a
// lock. The destructor wakes and joins them all.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace d3d9 {

class RasterWorkers {
 public:
  // Below these a batch is drawn on the caller's thread alone: waking the workers would cost
  // more than they give.
  struct Banding {
    std::uint32_t minBandRows = 32;
    std::uint64_t minPixels = std::uint64_t{1} << 18;  // rows times the target's width
  };

  // `threads` in all, the caller's among them; as many as the system starts, at least one.
  explicit RasterWorkers(unsigned threads, Banding banding);
  // The default: one thread per core, at most eight.
  RasterWorkers();
  ~RasterWorkers();
  RasterWorkers(const RasterWorkers&) = delete;
  RasterWorkers& operator=(const RasterWorkers&) = delete;

  unsigned Threads() const { return static_cast<unsigned>(threads_.size()) + 1; }
  const Banding& Bands() const { return banding_; }

  // Runs job(thread, i) for every i in [0, count), each once, on the threads numbered
  // [0, Threads()), 0 being the caller's; returns when all have run. An exception a job throws
  // comes out of Run (the first one, once every job has ended).
  void Run(std::size_t count, const std::function<void(unsigned thread, std::size_t index)>& job);

 private:
  void Work(unsigned thread);
  void Take(unsigned thread);

  Banding banding_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::uint64_t batch_ = 0;  // counts the batches begun, so that a worker runs each once
  bool stopping_ = false;
  unsigned running_ = 0;  // workers still inside the current batch
  const std::function<void(unsigned, std::size_t)>* job_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;  // the next index to hand out, under the mutex
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

}  // namespace d3d9
