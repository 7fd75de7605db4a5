// The run-kept depth rows against plain per-pixel storage, over random sequences of writes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/d3d9/raster/deferred_clear.h"
#include "platform/d3d9/raster/depth_buffer.h"

namespace {

TEST(DepthBufferTest, AgreesWithPerPixelStorage) {
  constexpr UINT kWidth = 23, kHeight = 5;
  std::mt19937 engine(12345);
  auto random = [&engine] { return static_cast<UINT>(engine()); };
  for (int round = 0; round < 200; ++round) {
    d3d9::DepthBuffer depth;
    ASSERT_TRUE(depth.Allocate(kWidth, kHeight));
    std::vector<std::uint32_t> model(kWidth * kHeight, d3d9::kMaxDepth24);
    for (int step = 0; step < 30; ++step) {
      const UINT y = random() % kHeight;
      UINT x0 = random() % (kWidth + 1), x1 = random() % (kWidth + 1);
      if (x0 > x1) std::swap(x0, x1);
      const std::uint32_t value = random() % 4;  // few values, so runs meet and merge
      switch (random() % 5) {
        case 0:
          depth.Clear(value);
          std::fill(model.begin(), model.end(), value);
          break;
        case 1:
          depth.ClearSpan(y, x0, x1, value);
          std::fill(model.begin() + y * kWidth + x0, model.begin() + y * kWidth + x1, value);
          break;
        case 2: {
          std::uint32_t* row = depth.MaterializedRow(y);
          for (UINT x = x0; x < x1; ++x) row[x] = model[y * kWidth + x] = value + x;
          break;
        }
        default:
          depth.WriteConstant(y, x0, x1, value);
          std::fill(model.begin() + y * kWidth + x0, model.begin() + y * kWidth + x1, value);
          break;
      }
      for (UINT yy = 0; yy < kHeight; ++yy) {
        for (UINT x = 0; x < kWidth; ++x) ASSERT_EQ(depth.At(x, yy), model[yy * kWidth + x]) << round << "/" << step;
        d3d9::DepthBuffer::Run runs[3];
        int count = 0;
        if (depth.ConstantRuns(yy, x0, x1, runs, &count)) {
          UINT next = x0;
          for (int i = 0; i < count; ++i) {
            ASSERT_EQ(runs[i].x0, next);
            for (UINT x = runs[i].x0; x < runs[i].x1; ++x) ASSERT_EQ(runs[i].depth, model[yy * kWidth + x]);
            next = runs[i].x1;
          }
          ASSERT_EQ(next, x1);
        }
      }
    }
  }
}

}  // namespace

namespace {

// The owed clear colour against a buffer cleared at once, over random writes and reads.
TEST(DeferredClearTest, ReadsSeeWhatAnImmediateClearLeaves) {
  constexpr UINT kWidth = 19, kHeight = 4;
  std::mt19937 engine(777);
  auto random = [&engine] { return static_cast<UINT>(engine()); };
  for (int round = 0; round < 300; ++round) {
    d3d9::PixelBuffer pixels = d3d9::PixelBuffer::Allocate(kWidth, kHeight);
    const d3d9::PixelView view = pixels.View();
    d3d9::DeferredClear clear;
    ASSERT_TRUE(clear.Allocate(kHeight));
    std::vector<std::uint32_t> model(kWidth * kHeight, 0);
    std::uint32_t next = 100;
    for (int step = 0; step < 25; ++step) {
      const UINT y = random() % kHeight;
      UINT x0 = random() % (kWidth + 1), x1 = random() % (kWidth + 1);
      if (x0 > x1) std::swap(x0, x1);
      switch (random() % 4) {
        case 0: {
          const std::uint32_t colour = next++;
          clear.Clear(colour);
          std::fill(model.begin(), model.end(), colour);
          break;
        }
        case 1:
          // A read of one row, as blending does.
          clear.ResolveRow(view, y);
          for (UINT x = 0; x < kWidth; ++x) ASSERT_EQ(view.Row(y)[x], model[y * kWidth + x]) << round << "/" << step;
          break;
        default:
          clear.BeforeWrite(view, y, x0, x1);
          for (UINT x = x0; x < x1; ++x) view.Row(y)[x] = model[y * kWidth + x] = next;
          ++next;
          break;
      }
    }
    clear.ResolveAll(view);
    for (UINT y = 0; y < kHeight; ++y)
      for (UINT x = 0; x < kWidth; ++x) ASSERT_EQ(view.Row(y)[x], model[y * kWidth + x]) << round;
  }
}

}  // namespace
