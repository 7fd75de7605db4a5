#include "platform/d3d9/raster/depth_buffer.h"

#include <algorithm>
#include <new>

namespace d3d9 {

bool DepthBuffer::Allocate(UINT width, UINT height) {
  try {
    memory_.assign(static_cast<std::size_t>(width) * height, kMaxDepth24);
    rows_.assign(height, RowState{});
  } catch (const std::bad_alloc&) {
    memory_.clear();
    rows_.clear();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void DepthBuffer::Clear(std::uint32_t depth) {
  for (RowState& row : rows_) row = RowState{false, depth, 0, 0, 0};
}

void DepthBuffer::ClearSpan(UINT y, UINT x0, UINT x1, std::uint32_t depth) {
  if (x0 == 0 && x1 == width_) {
    rows_[y] = RowState{false, depth, 0, 0, 0};
    return;
  }
  WriteConstant(y, x0, x1, depth);
}

std::uint32_t* DepthBuffer::MaterializedRow(UINT y) {
  RowState& row = rows_[y];
  std::uint32_t* p = RowPtr(y);
  if (!row.materialized) {
    std::fill(p, p + width_, row.background);
    std::fill(p + row.runX0, p + row.runX1, row.runDepth);
    row.materialized = true;
  }
  return p;
}

std::uint32_t DepthBuffer::At(UINT x, UINT y) const {
  const RowState& row = rows_[y];
  if (row.materialized) return RowPtr(y)[x];
  return (x >= row.runX0 && x < row.runX1) ? row.runDepth : row.background;
}

bool DepthBuffer::ConstantRuns(UINT y, UINT x0, UINT x1, Run (&runs)[3], int* count) const {
  const RowState& row = rows_[y];
  if (row.materialized) return false;
  int n = 0;
  const UINT a = std::clamp(row.runX0, x0, x1);
  const UINT b = std::clamp(row.runX1, x0, x1);
  if (a >= b) {
    runs[n++] = {x0, x1, row.background};
  } else {
    if (x0 < a) runs[n++] = {x0, a, row.background};
    runs[n++] = {a, b, row.runDepth};
    if (b < x1) runs[n++] = {b, x1, row.background};
  }
  *count = n;
  return true;
}

void DepthBuffer::WriteConstant(UINT y, UINT x0, UINT x1, std::uint32_t depth) {
  if (x0 >= x1) return;
  RowState& row = rows_[y];
  if (!row.materialized) {
    if (depth == row.background && (row.runX0 == row.runX1 || x1 <= row.runX0 || x0 >= row.runX1)) return;
    if (row.runX0 == row.runX1) {
      row.runX0 = x0;
      row.runX1 = x1;
      row.runDepth = depth;
      return;
    }
    if (depth == row.runDepth && x0 <= row.runX1 && x1 >= row.runX0) {
      row.runX0 = std::min(row.runX0, x0);
      row.runX1 = std::max(row.runX1, x1);
      return;
    }
    if (x0 <= row.runX0 && x1 >= row.runX1) {
      row.runX0 = x0;
      row.runX1 = x1;
      row.runDepth = depth;
      return;
    }
  }
  std::uint32_t* p = MaterializedRow(y);
  std::fill(p + x0, p + x1, depth);
}

}  // namespace d3d9
