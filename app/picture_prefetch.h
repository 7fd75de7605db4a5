// The neighbours of the picture shown, read and decoded ahead of time on a thread of their own,
// so that PageDown and PageUp find them ready instead of reading a file on the frame loop's
// thread. Only the pictures asked for last are held.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pictures/picture_list.h"

class PicturePrefetch {
 public:
  PicturePrefetch();
  ~PicturePrefetch();
  PicturePrefetch(const PicturePrefetch&) = delete;
  PicturePrefetch& operator=(const PicturePrefetch&) = delete;

  // Reads these pictures of list (each by its name and where its screens are), forgetting what was
  // read before but for the ones among them.
  void Prepare(const PictureList& list, const std::vector<std::size_t>& indices);

  // The picture at index of list, when it was read ahead and is still the one there; nothing when
  // it was not, or its file could not be read then (the caller reads it, and names the fault).
  std::optional<PicturePair> Take(const PictureList& list, std::size_t index);

  // Waits until every picture asked for has been read: for tests.
  void WaitUntilReady();

 private:
  struct Entry {
    PictureList one;  // the picture's entry alone, its screens filled once read
    bool read = false;
    bool ok = false;
  };
  void Work();
  static bool Same(const PictureList& one, const PictureList& list, std::size_t index);

  std::mutex mutex_;
  std::condition_variable wake_, ready_;
  std::vector<Entry> entries_;
  bool stopping_ = false;
  std::thread thread_;
};
