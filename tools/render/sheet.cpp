#include "tools/render/sheet.h"

#include <cstring>

SheetLayout LayOutSheet(int width, int height, std::size_t count) {
  SheetLayout layout;
  const int n = static_cast<int>(count);
  layout.width = 2 * kSheetMargin + n * width + (n > 0 ? (n - 1) * kSheetGap : 0);
  layout.panelY = kSheetMargin + 2 * kSheetLineHeight;
  layout.height = layout.panelY + height + kSheetMargin;
  for (int i = 0; i < n; ++i) layout.panelX.push_back(kSheetMargin + i * (width + kSheetGap));
  return layout;
}

RgbImage MakeSheet(const std::string& title, const std::vector<SheetPanel>& panels) {
  if (panels.empty()) return {};
  const RgbImage& first = *panels.front().image;
  for (const SheetPanel& panel : panels) {
    if (panel.image->width != first.width || panel.image->height != first.height || panel.image->rgb.empty())
      return {};
  }
  const SheetLayout layout = LayOutSheet(first.width, first.height, panels.size());
  RgbImage sheet;
  sheet.width = layout.width;
  sheet.height = layout.height;
  sheet.rgb.resize(static_cast<std::size_t>(sheet.width) * sheet.height * 3);
  for (std::size_t i = 0; i < sheet.rgb.size(); i += 3) std::memcpy(&sheet.rgb[i], kSheetGround, 3);

  constexpr int kTextInset = (kSheetLineHeight - kGlyphHeight * kSheetTextScale) / 2;
  DrawText(sheet, kSheetMargin, kSheetMargin + kTextInset, title, kSheetTextScale, kSheetInk,
           sheet.width - kSheetMargin);
  const std::size_t rowBytes = static_cast<std::size_t>(first.width) * 3;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const int x = layout.panelX[i];
    DrawText(sheet, x, kSheetMargin + kSheetLineHeight + kTextInset, panels[i].label, kSheetTextScale, kSheetInk,
             x + first.width);
    for (int y = 0; y < first.height; ++y) {
      std::memcpy(sheet.Pixel(x, layout.panelY + y), panels[i].image->Pixel(0, y), rowBytes);
    }
  }
  return sheet;
}
