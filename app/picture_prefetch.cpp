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

bool BuildsTheSame(const PictureRecipe& recipe, const ViewerSettings& settings, const ColourTables& colours) {
  const ViewerSettings& built = recipe.settings;
  return built.texturemode == settings.texturemode && built.blinkmode == settings.blinkmode &&
         built.palette == settings.palette && built.gamma_bright_on == settings.gamma_bright_on &&
         built.gamma_bright_off == settings.gamma_bright_off && recipe.colours.red == colours.red &&
         recipe.colours.green == colours.green && recipe.colours.blue == colours.blue;
}

bool PicturePrefetch::Pending(const Entry& entry) {
  return !entry.read || (entry.ok && entry.recipe && entry.builtBy != entry.recipe);
}

void PicturePrefetch::Prepare(const PictureList& list, const std::vector<std::size_t>& indices,
                              std::shared_ptr<const PictureRecipe> recipe) {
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
      if (!found) kept.push_back({EntryOf(list, index), false, false, {}, {}, {}, {}});
      Entry& entry = kept.back();
      // Pictures built by the same recipe in other words need no building again.
      if (recipe && entry.builtBy && BuildsTheSame(*entry.builtBy, recipe->settings, recipe->colours))
        entry.builtBy = recipe;
      entry.recipe = recipe;
    }
    for (Entry& entry : entries_)
      if (entry.prepared) retired_.push_back(std::move(entry.prepared));
    entries_ = std::move(kept);
  }
  wake_.notify_one();
}

void PicturePrefetch::Retire(std::shared_ptr<const PreparedPictures> prepared) {
  if (!prepared) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    retired_.push_back(std::move(prepared));
  }
  wake_.notify_one();
}

void PicturePrefetch::PrepareShown(const PictureList& list, std::size_t index, const std::vector<ScreenPlanes>& screens,
                                   const Canvas& canvas, std::shared_ptr<const PictureRecipe> recipe, bool first) {
  if (index >= list.pictures.size() || !recipe) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto entry = entries_.begin(); entry != entries_.end();) {
      // Built, or being built, by this recipe already: it stays.
      if (Same(entry->one, list, index) && entry->recipe && (!entry->read || entry->ok) &&
          BuildsTheSame(*entry->recipe, recipe->settings, recipe->colours))
        return;
      // The screens are given: a read of its file, or its failure, is of no use.
      if (Same(entry->one, list, index)) {
        if (entry->prepared) retired_.push_back(std::move(entry->prepared));
        entry = entries_.erase(entry);
      } else {
        ++entry;
      }
    }
    Entry entry{EntryOf(list, index), true, true, {}, std::move(recipe), {}, {}};
    entry.one.pictures[0].screens = screens;
    entry.one.pictures[0].canvas = canvas;
    entries_.insert(first ? entries_.begin() : entries_.end(), std::move(entry));
  }
  wake_.notify_one();
}

std::optional<ReadyPicture> PicturePrefetch::Take(const PictureList& list, std::size_t index,
                                                  const ViewerSettings& settings, const ColourTables& colours) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Entry* found = nullptr;
  for (const Entry& entry : entries_) {
    if (!entry.read || !entry.ok || !Same(entry.one, list, index)) continue;
    if (entry.prepared && entry.builtBy && BuildsTheSame(*entry.builtBy, settings, colours))
      return ReadyPicture{entry.one.pictures[0], entry.prepared};
    if (found == nullptr) found = &entry;
  }
  if (found == nullptr) return std::nullopt;
  return ReadyPicture{found->one.pictures[0], {}};
}

PictureProgress PicturePrefetch::Progress(const PictureList& list, std::size_t index, const ViewerSettings& settings,
                                          const ColourTables& colours) {
  std::lock_guard<std::mutex> lock(mutex_);
  PictureProgress progress;
  for (const Entry& entry : entries_) {
    if (!Same(entry.one, list, index)) continue;
    // Built for these settings, or found impossible to build apart from the device.
    if (entry.read && entry.ok && entry.builtBy && BuildsTheSame(*entry.builtBy, settings, colours))
      return {PictureProgress::Ready, ReadyPicture{entry.one.pictures[0], entry.prepared}, {}};
    if (entry.read && !entry.ok && progress.state == PictureProgress::NotAsked) {
      progress.state = PictureProgress::Failed;
      progress.note = entry.note;
    }
    if (entry.recipe && BuildsTheSame(*entry.recipe, settings, colours) && !(entry.read && !entry.ok))
      progress = {PictureProgress::Working, std::nullopt, {}};
  }
  return progress;
}

void PicturePrefetch::Hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = true;
}

void PicturePrefetch::Resume() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
  }
  wake_.notify_one();
}

std::size_t PicturePrefetch::Built() {
  std::lock_guard<std::mutex> lock(mutex_);
  return built_;
}

void PicturePrefetch::WaitUntilReady() {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [this] {
    for (const Entry& entry : entries_)
      if (Pending(entry)) return false;
    return true;
  });
}

void PicturePrefetch::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Entry* next = nullptr;
    wake_.wait(lock, [&] {
      for (Entry& entry : entries_)
        if (next == nullptr && !held_ && Pending(entry)) next = &entry;
      return stopping_ || next != nullptr || !retired_.empty();
    });
    if (stopping_) return;
    if (!retired_.empty()) {
      std::vector<std::shared_ptr<const PreparedPictures>> retired = std::move(retired_);
      retired_.clear();
      lock.unlock();
      retired.clear();
      lock.lock();
      continue;
    }
    // Read and built without the lock, from copies, so that Prepare may replace the entries meanwhile.
    PictureList one = next->one;
    const bool read = next->read;
    const std::shared_ptr<const PictureRecipe> recipe = next->recipe;
    lock.unlock();
    bool ok = true;
    std::string note;
    if (!read) {
      PicturePair picture;
      ok = LoadPicture(one, 0, &picture, &note);
      if (ok) one.pictures[0] = std::move(picture);
    }
    std::shared_ptr<PreparedPictures> prepared;
    if (ok && recipe) {
      prepared = std::make_shared<PreparedPictures>();
      const PicturePair& picture = one.pictures[0];
      if (!PreparePictures(picture.screens, picture.canvas, recipe->settings, recipe->colours, recipe->mixing,
                           prepared.get()))
        prepared.reset();
    }
    lock.lock();
    if (prepared) ++built_;
    for (Entry& entry : entries_) {
      if (!Same(entry.one, one, 0)) continue;
      if (!entry.read) {
        entry.read = true;
        entry.ok = ok;
        entry.note = note;
        if (ok) entry.one.pictures[0] = one.pictures[0];
      }
      if (ok && recipe && entry.recipe == recipe) {
        if (entry.prepared) retired_.push_back(std::move(entry.prepared));
        entry.prepared = prepared;
        entry.builtBy = recipe;
      }
    }
    ready_.notify_all();
    // Pictures no entry wants any more are let go without the lock, which the frame loop waits for.
    lock.unlock();
    prepared.reset();
    one = {};
    lock.lock();
  }
}
