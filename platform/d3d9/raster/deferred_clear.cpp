#include "platform/d3d9/raster/deferred_clear.h"

#include <algorithm>
#include <new>

#include "platform/d3d9/raster/span_ops.h"

namespace d3d9 {

bool DeferredClear::Allocate(UINT height) {
  try {
    rows_.assign(height, Row{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  anyOwed_ = false;
  return true;
}

void DeferredClear::Clear(std::uint32_t colour) {
  colour_ = colour;
  for (Row& row : rows_) row = Row{true, 0, 0};
  anyOwed_ = !rows_.empty();
}

void DeferredClear::Fill(const PixelView& view, UINT y, const Row& row) const {
  std::uint32_t* p = view.Row(y);
  if (row.x0 == row.x1) {
    FillPixels(p, view.width, colour_);
    return;
  }
  FillPixels(p, row.x0, colour_);
  FillPixels(p + row.x1, view.width - row.x1, colour_);
}

void DeferredClear::BeforeWrite(const PixelView& view, UINT y, UINT x0, UINT x1) {
  if (!anyOwed_ || x0 >= x1) return;
  Row& row = rows_[y];
  if (!row.owed) return;
  if (row.x0 == row.x1) {
    row.x0 = x0;
    row.x1 = x1;
  } else if (x1 >= row.x0 && x0 <= row.x1) {
    row.x0 = std::min(row.x0, x0);
    row.x1 = std::max(row.x1, x1);
  } else {
    // A second, separate run: the gap between them must hold the colour.
    Fill(view, y, row);
    row.owed = false;
  }
}

void DeferredClear::ResolveRow(const PixelView& view, UINT y) {
  if (!anyOwed_) return;
  Row& row = rows_[y];
  if (!row.owed) return;
  Fill(view, y, row);
  row.owed = false;
}

void DeferredClear::ResolveAll(const PixelView& view) {
  if (!anyOwed_) return;
  for (UINT y = 0; y < rows_.size(); ++y) ResolveRow(view, y);
  anyOwed_ = false;
}

}  // namespace d3d9
