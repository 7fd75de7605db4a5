// The neighbours of the picture shown, read, decoded and built into plain memory ahead of time on
// a thread of their own, so that PageDown and PageUp find them ready instead of reading a file
// and building the pictures on the frame loop's thread, which then only copies them into the
// textures. Only the pictures asked for last are held.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pictures/picture_list.h"
#include "present/prepared.h"

// What the pictures are built with.
struct PictureRecipe {
  ViewerSettings settings;
  ColourTables colours;
  MixTable mixing{};
};

// Whether pictures built by the recipe are the ones these settings and colours build (the filter,
// window and cadence, which the pictures do not depend on, aside).
bool BuildsTheSame(const PictureRecipe& recipe, const ViewerSettings& settings, const ColourTables& colours);

struct ReadyPicture {
  PicturePair picture;
  std::shared_ptr<const PreparedPictures> prepared;  // null where not built, or built otherwise
};

// Where the thread stands with one picture, for a change that waits for it.
struct PictureProgress {
  enum State { NotAsked, Working, Ready, Failed } state = NotAsked;
  std::optional<ReadyPicture> ready;  // Ready: the picture, and its pictures where they could be built
  std::string note;                   // Failed: why its file no longer gives it, as LoadPicture says
};

class PicturePrefetch {
 public:
  PicturePrefetch();
  ~PicturePrefetch();
  PicturePrefetch(const PicturePrefetch&) = delete;
  PicturePrefetch& operator=(const PicturePrefetch&) = delete;

  // Reads these pictures of list (each by its name and where its screens are), forgetting what was
  // read before but for the ones among them; with a recipe, builds their pictures by it too.
  void Prepare(const PictureList& list, const std::vector<std::size_t>& indices,
               std::shared_ptr<const PictureRecipe> recipe = {});

  // Builds the picture shown, at index of list and already read, by recipe as well: the pictures
  // a key that changes how they are built (L) is to find ready. Until the next Prepare; a later
  // recipe for the same picture takes the place of one that builds otherwise.
  // With first, before the others: a change waits for it.
  void PrepareShown(const PictureList& list, std::size_t index, const std::vector<ScreenPlanes>& screens,
                    const Canvas& canvas, std::shared_ptr<const PictureRecipe> recipe, bool first = false);

  // The picture at index of list, when it was read ahead and is still the one there, with its
  // pictures where they were built as settings and colours build them; nothing when it was not
  // read, or its file could not be read then (the caller reads it, and names the fault).
  std::optional<ReadyPicture> Take(const PictureList& list, std::size_t index, const ViewerSettings& settings,
                                   const ColourTables& colours);

  // The picture at index of list as built for settings and colours: ready, failed (its file could
  // not be read), being read or built for them, or asked for by nobody (or for other settings).
  PictureProgress Progress(const PictureList& list, std::size_t index, const ViewerSettings& settings,
                           const ColourTables& colours);

  // Lets go of pictures on this thread instead of the caller's: freeing hundreds of megabytes takes
  // the kernel a while.
  void Retire(std::shared_ptr<const PreparedPictures> prepared);

  // Waits until every picture asked for has been read and built: for tests.
  void WaitUntilReady();
  // Holds the thread before its next picture until Resume, so that a test outruns it; and how
  // many pictures it has built.
  void Hold();
  void Resume();
  std::size_t Built();

 private:
  struct Entry {
    PictureList one;  // the picture's entry alone, its screens filled once read
    bool read = false;
    bool ok = false;
    std::string note;  // why not, where read and not ok
    std::shared_ptr<const PictureRecipe> recipe;      // what it is to be built by
    std::shared_ptr<const PreparedPictures> prepared;  // what it was built into, by builtBy
    std::shared_ptr<const PictureRecipe> builtBy;
  };
  void Work();
  static bool Pending(const Entry& entry);
  static bool Same(const PictureList& one, const PictureList& list, std::size_t index);

  std::mutex mutex_;
  std::condition_variable wake_, ready_;
  std::vector<Entry> entries_;
  std::vector<std::shared_ptr<const PreparedPictures>> retired_;
  bool stopping_ = false;
  bool held_ = false;
  std::size_t built_ = 0;
  std::thread thread_;
};
