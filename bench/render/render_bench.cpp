// quillmesh-render's throughput: pictures written per second for a list of 100 `.img` files (of
// noise, and drawn in cells as pixel art is), as
// the textures alone (--pictures, 256 x 192) and as frames at the default 800 x 600 mode, on one
// thread and on one per core, beside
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

// Noise: every byte drawn at random, the hardest case for PNG's compression. Drawn: each 8 x 8
// cell of the bitmap one of eight fills (solid, half-tones, stripes, edges) in colours chosen per
// cell, as pixel art is mostly made.
enum class Content { Noise, Drawn };

std::uint32_t Next(std::uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 24;
}

void Fill(Content content, std::uint32_t& seed, std::vector<char>& bytes) {
  if (content == Content::Noise) {
    for (char& byte : bytes) byte = static_cast<char>(Next(seed));
    return;
  }
  static const std::uint8_t kFills[8][2] = {{0x00, 0x00}, {0xFF, 0xFF}, {0xAA, 0x55}, {0x88, 0x22},
                                            {0xF0, 0xF0}, {0xFF, 0x00}, {0x0F, 0x0F}, {0xEE, 0xBB}};
  for (std::size_t screen = 0; screen < 2; ++screen) {
    char* base = bytes.data() + screen * 6912;
    for (int cell = 0; cell < 768; ++cell) {
      // Neighbouring cells often share their fill and colour, as areas of a picture do.
      const std::uint32_t fill = Next(seed) % 3 == 0 ? Next(seed) % 8 : static_cast<std::uint32_t>(cell / 5 % 8);
      const int column = cell % 32, row = cell / 32;
      for (int line = 0; line < 8; ++line) {
        const int y = row * 8 + line;
        const int address = (y & 0xC0) << 5 | (y & 0x07) << 8 | (y & 0x38) << 2 | column;
        base[address] = static_cast<char>(kFills[fill][line & 1]);
      }
      base[6144 + cell] = static_cast<char>(Next(seed) % 4 == 0 ? Next(seed) : 0x38 + row / 6);
    }
  }
}

class ImgFiles {
 public:
  explicit ImgFiles(Content content) : folder_("qm-bench-render") {
    std::vector<char> bytes(13824);
    std::uint32_t seed = 2024;
    char name[32];
    for (int i = 0; i < kPictures; ++i) {
      Fill(content, seed, bytes);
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

const ImgFiles& Files(Content content) {
  static const ImgFiles noise(Content::Noise), drawn(Content::Drawn);
  return content == Content::Noise ? noise : drawn;
}

// state.range(0): 1 for --pictures, 0 for frames at the display size; state.range(1): the threads
// (-j), 0 for one per core; state.range(2): 1 for drawn pictures, 0 for noise.
void BM_Render(benchmark::State& state) {
  const bool pictures = state.range(0) != 0;
  const auto jobs = static_cast<int>(state.range(1));
  const Content content = state.range(2) != 0 ? Content::Drawn : Content::Noise;
  qmtest::TempFolder out("qm-bench-render-out");
  std::vector<std::string> arguments = {"-o", out.path().string() + "/"};
  if (jobs > 0) arguments.insert(arguments.end(), {"-j", std::to_string(jobs)});
  if (pictures) arguments.push_back("--pictures");
  const std::vector<std::string>& paths = Files(content).Paths();
  arguments.insert(arguments.end(), paths.begin(), paths.end());
  for (auto _ : state) {
    std::ostringstream written, errors;
    if (RunRender(arguments, written, errors) != kExitWritten) {
      state.SkipWithError(("quillmesh-render failed: " + errors.str()).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
  state.SetLabel(std::string(content == Content::Drawn ? "drawn, " : "noise, ") +
                 (pictures ? "--pictures 256x192" : "frames 800x600") +
                 (jobs == 0 ? ", one thread per core" : ", " + std::to_string(jobs) + " thread"));
}
BENCHMARK(BM_Render)
    ->ArgsProduct({{1, 0}, {1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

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
