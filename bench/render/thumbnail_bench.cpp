// quillmesh-render --thumbnail SIZE INPUT OUTPUT for one sample of each kind the build makes:
// in this process (the tool's own work: reading, building, mixing, fitting, writing), and as a
// file manager runs it, a process started and waited for. The goal is under 20 ms for 256.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch/temp_folder.h"
#include "tools/render/render_main.h"

extern char** environ;

namespace {

const char* const kSamples[] = {"screen0.scr", "screen.$c",   "pair.img",    "colour.mg1",   "colour.mg8",
                                "disk.trd",    "archive.scl", "tape.tap",    "pictures.zip", "tricolour.3",
                                "border.bsc",  "hires.hrg",   "snapshot128.z80"};

std::string Sample(std::int64_t index) { return std::string(QM_SAMPLES_DIR) + kSamples[index]; }

// state.range(0): the sample; state.range(1): SIZE.
void BM_Thumbnail(benchmark::State& state) {
  qmtest::TempFolder out("qm-bench-thumbnail");
  const std::vector<std::string> arguments = {"--thumbnail", std::to_string(state.range(1)), Sample(state.range(0)),
                                              out / "t.png"};
  for (auto _ : state) {
    std::ostringstream written, errors;
    if (RunRender(arguments, written, errors) != kExitWritten) {
      state.SkipWithError(("quillmesh-render failed: " + errors.str()).c_str());
      return;
    }
  }
  state.SetLabel(std::string(kSamples[state.range(0)]) + " " + std::to_string(state.range(1)));
}

void BM_ThumbnailProcess(benchmark::State& state) {
  qmtest::TempFolder out("qm-bench-thumbnail");
  const std::string size = std::to_string(state.range(1)), input = Sample(state.range(0)), output = out / "t.png";
  std::string program = QM_RENDER_EXECUTABLE;
  std::string option = "--thumbnail";
  char* argv[] = {program.data(), option.data(), const_cast<char*>(size.c_str()), const_cast<char*>(input.c_str()),
                  const_cast<char*>(output.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv, environ) != 0 || waitpid(child, &status, 0) != child ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("quillmesh-render --thumbnail failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetLabel(std::string(kSamples[state.range(0)]) + " " + size + ", a process");
}

void EverySample(benchmark::internal::Benchmark* benchmark) {
  for (std::int64_t sample = 0; sample < static_cast<std::int64_t>(std::size(kSamples)); ++sample)
    for (const std::int64_t size : {128, 256, 1024}) benchmark->Args({sample, size});
}

BENCHMARK(BM_Thumbnail)->Apply(EverySample)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThumbnailProcess)->Apply(EverySample)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
