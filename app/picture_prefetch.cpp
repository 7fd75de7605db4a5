#include "app/picture_prefetch.h"

#include <utility>

namespace {

PictureList EntryOf(const PictureList& list, std::size_t index) {
  PictureList one;
  one.pictures = {list.pictures[index]};
  if (index < list.sources.size()) one.sources = {list.sources[index]};
  return one;
}

bool SameSource(const PictureSource& a, const PictureSource& b) { return a.path == b.path && a.ordinal == b.ordinal; }

}  // namespace

PicturePrefetch::PicturePrefetch() : thread_([this] { Work(); }) {}

PicturePrefetch::~PicturePrefetch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool PicturePrefetch::Same(const PictureList& one, const PictureList& list, std::size_t index) {
  // An entry already taken over by a new request is empty.
  if (one.pictures.empty() || index >= list.pictures.size() || one.pictures[0].name != list.pictures[index].name)
    return false;
  const bool hasSource = index < list.sources.size();
  if (hasSource != !one.sources.empty()) return false;
  if (!hasSource) return true;
  const PictureSources& a = one.sources[0];
  const PictureSources& b = list.sources[index];
  return SameSource(a.first, b.first) && a.second.has_value() == b.second.has_value() &&
         (!a.second || SameSource(*a.second, *b.second));
}

void PicturePrefetch::Prepare(const PictureList& list, const std::vector<std::size_t>& indices) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Entry> kept;
    for (const std::size_t index : indices) {
      if (index >= list.pictures.size()) continue;
      bool found = false;
      for (Entry& entry : entries_) {
        if (!found && Same(entry.one, list, index)) {
          kept.push_back(std::move(entry));
          found = true;
        }
      }
      if (!found) kept.push_back({EntryOf(list, index), false, false});
    }
    entries_ = std::move(kept);
  }
  wake_.notify_one();
}

std::optional<PicturePair> PicturePrefetch::Take(const PictureList& list, std::size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Entry& entry : entries_) {
    if (entry.read && entry.ok && Same(entry.one, list, index)) return entry.one.pictures[0];
  }
  return std::nullopt;
}

void PicturePrefetch::WaitUntilReady() {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [this] {
    for (const Entry& entry : entries_)
      if (!entry.read) return false;
    return true;
  });
}

void PicturePrefetch::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Entry* next = nullptr;
    wake_.wait(lock, [&] {
      for (Entry& entry : entries_)
        if (!entry.read) next = &entry;
      return stopping_ || next != nullptr;
    });
    if (stopping_) return;
    // Read without the lock, from a copy, so that Prepare may replace the entries meanwhile.
    const PictureList one = next->one;
    lock.unlock();
    PicturePair picture;
    std::string note;
    const bool ok = LoadPicture(one, 0, &picture, &note);
    lock.lock();
    for (Entry& entry : entries_) {
      if (!entry.read && Same(entry.one, one, 0)) {
        entry.read = true;
        entry.ok = ok;
        if (ok) entry.one.pictures[0] = std::move(picture);
      }
    }
    ready_.notify_all();
  }
}
