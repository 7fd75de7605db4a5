// quillmesh-render's throughput: pictures written per second for a list of 100 `.img` files, as
// the textures alone (--pictures, 256 x 192) and as frames at the default 800 x 600 mode, beside
// a memset of the bytes of each picture's two frames as the floor. The tool runs in this process,
// with the settings of the benchmark's own folder (none: every default), writing into a scratch
// folder.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch/temp_folder.h"
#include "tools/render/render_main.h"

namespace {

constexpr int kPictures = 100;

class ImgFiles {
 public:
  ImgFiles() : folder_("qm-bench-render") {
    std::vector<char> bytes(13824);
    std::uint32_t seed = 2024;
    char name[32];
    for (int i = 0; i < kPictures; ++i) {
      for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
      }
      std::snprintf(name, sizeof name, "pic%03d.img", i);
      std::ofstream(folder_ / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      paths_.push_back(folder_ / name);
    }
  }
  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  qmtest::TempFolder folder_;
  std::vector<std::string> paths_;
};

const ImgFiles& Files() {
  static const ImgFiles files;
  return files;
}

// state.range(0): 1 for --pictures, 0 for frames at the display size.
void BM_Render(benchmark::State& state) {
  const bool pictures = state.range(0) != 0;
  qmtest::TempFolder out("qm-bench-render-out");
  std::vector<std::string> arguments = {"-o", out.path().string() + "/"};
  if (pictures) arguments.push_back("--pictures");
  arguments.insert(arguments.end(), Files().Paths().begin(), Files().Paths().end());
  for (auto _ : state) {
    std::ostringstream written, errors;
    if (RunRender(arguments, written, errors) != kExitWritten) {
      state.SkipWithError(("quillmesh-render failed: " + errors.str()).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
  state.SetLabel(pictures ? "--pictures 256x192" : "frames 800x600");
}
BENCHMARK(BM_Render)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The floor: each picture's two frames of width x height written once, by memset.
void BM_MemsetFrames(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0) * state.range(1) * 4 * 2);
  std::unique_ptr<std::uint8_t[]> target(new std::uint8_t[bytes]);
  std::memset(target.get(), 0, bytes);
  int value = 0;
  for (auto _ : state) {
    std::memset(target.get(), ++value, bytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MemsetFrames)->Args({256, 192})->Args({800, 600});

}  // namespace

BENCHMARK_MAIN();
