// Opening a folder of screens against its length (1, 1,000, 10,000 and 50,000 `.scr` files): the
// time to the first picture's screens, and the resident memory the opening took at its peak and
// what the opened list keeps; as an index, and read whole beside it. The files are made once per length and stay in the page cache, as
// a folder looked at twice does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pictures/picture_list.h"
#include "tests/support/scratch/temp_folder.h"

namespace {

// A /proc/self/status figure in KiB ("VmRSS", "VmHWM").
long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == std::string(key) + ":") {
      long value = 0;
      status >> value;
      return value;
    }
  }
  return 0;
}

// The peak resident size starts again from the current one (Linux 4.0 and later).
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

class ScreenFolder {
 public:
  explicit ScreenFolder(int count) : folder_("qm-bench-list") {
    std::vector<char> bytes(6912);
    std::uint32_t seed = 12345;
    char name[32];
    for (int i = 0; i < count; ++i) {
      for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
      }
      std::snprintf(name, sizeof name, "pic%05d.scr", i);
      std::ofstream(folder_ / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
  }
  std::string Path() const { return folder_.path().string(); }

 private:
  qmtest::TempFolder folder_;
};

const ScreenFolder& FolderOf(int count) {
  static std::map<int, std::unique_ptr<ScreenFolder>> folders;
  auto& folder = folders[count];
  if (!folder) folder = std::make_unique<ScreenFolder>(count);
  return *folder;
}

// index: the folder opened as the viewer and the render tool open it (OpenPictureIndex) and its
// first picture read; whole: every file read and decoded (OpenPictureFiles), as before the index.
void MeasureOpening(benchmark::State& state, bool index) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<std::string> arguments = {FolderOf(count).Path()};
  long peakKiB = 0, keptKiB = 0;
  for (auto _ : state) {
    const long before = StatusKiB("VmRSS");
    ResetPeak();
    auto list = std::make_unique<PictureList>(index ? OpenPictureIndex(arguments, false)
                                                    : OpenPictureFiles(arguments, false));
    PicturePair first;
    std::string note;
    if (!LoadPicture(*list, 0, &first, &note)) {
      state.SkipWithError(note.c_str());
      return;
    }
    benchmark::DoNotOptimize(first.screens.at(0).bitmap.data());
    state.PauseTiming();
    peakKiB = std::max(peakKiB, StatusKiB("VmHWM") - before);
    keptKiB = std::max(keptKiB, StatusKiB("VmRSS") - before);
    list.reset();
    state.ResumeTiming();
  }
  state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024;
  state.counters["kept_MiB"] = static_cast<double>(keptKiB) / 1024;
  state.counters["per_file"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_OpenFolder(benchmark::State& state) { MeasureOpening(state, true); }
void BM_OpenFolderWhole(benchmark::State& state) { MeasureOpening(state, false); }
BENCHMARK(BM_OpenFolder)->Arg(1)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_OpenFolderWhole)->Arg(1)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
