// The D24 depth buffer of the automatic depth-stencil surface.
//
// A cleared row is kept as one value, and a row that then gets a run of one constant depth (a
// flat, screen-aligned triangle such as a full-screen quad) as that value plus the run, so the
// common frame of clear and quad never touches most of the depth memory. Any other write turns
// the row into real memory first; every read gives exactly what per-pixel storage would.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/windows.h"

namespace d3d9 {

constexpr std::uint32_t kMaxDepth24 = 0x00FFFFFFu;

class DepthBuffer {
 public:
  // False when the memory is not there.
  bool Allocate(UINT width, UINT height);

  UINT Width() const { return width_; }
  UINT Height() const { return height_; }

  void Clear(std::uint32_t depth);
  // Clears the columns [x0, x1) of row y.
  void ClearSpan(UINT y, UINT x0, UINT x1, std::uint32_t depth);

  // Row y in full; the row stays stored per pixel from now on.
  std::uint32_t* MaterializedRow(UINT y);

  std::uint32_t At(UINT x, UINT y) const;

  // The stored depths of [x0, x1) on row y as up to three constant runs, when the row is kept
  // as runs; false for a row stored per pixel.
  struct Run {
    UINT x0, x1;
    std::uint32_t depth;
  };
  bool ConstantRuns(UINT y, UINT x0, UINT x1, Run (&runs)[3], int* count) const;

  // Writes one depth over [x0, x1) of row y, keeping the row as runs where it can.
  void WriteConstant(UINT y, UINT x0, UINT x1, std::uint32_t depth);

 private:
  struct RowState {
    bool materialized = false;
    std::uint32_t background = kMaxDepth24;
    UINT runX0 = 0, runX1 = 0;  // empty when equal
    std::uint32_t runDepth = 0;
  };
  std::uint32_t* RowPtr(UINT y) { return memory_.data() + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* RowPtr(UINT y) const { return memory_.data() + static_cast<std::size_t>(y) * width_; }

  UINT width_ = 0;
  UINT height_ = 0;
  std::vector<std::uint32_t> memory_;
  std::vector<RowState> rows_;
};

}  // namespace d3d9
