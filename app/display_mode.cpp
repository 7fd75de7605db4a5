#include "app/display_mode.h"

ModeChoice ChooseMode(const ModeQuestion& question) {
  if (question.desktopAsked) return ModeChoice::Current;
  if (question.modeGiven || !question.filesGiven || question.windowed || question.offered.empty())
    return ModeChoice::Configured;
  return OffersMode(question.offered, question.settings) ? ModeChoice::Configured : ModeChoice::CurrentWithNote;
}

bool OffersMode(const std::vector<d3d9::DisplayMode>& offered, const ViewerSettings& settings) {
  for (const d3d9::DisplayMode& mode : offered) {
    if (mode.width == settings.width && mode.height == settings.height &&
        (mode.refreshRate == settings.frequency || mode.refreshRate == 0))
      return true;
  }
  return false;
}

std::string CurrentModeNote(const ViewerSettings& configured, const d3d9::DisplayMode& current) {
  std::string line = "the display has no " + std::to_string(configured.width) + "x" +
                     std::to_string(configured.height) + " mode at " + std::to_string(configured.frequency) +
                     " Hz; the pictures are shown on its current mode, " + std::to_string(current.width) + "x" +
                     std::to_string(current.height);
  if (current.refreshRate != 0) line += " at " + std::to_string(current.refreshRate) + " Hz";
  return line + ", without a mode switch (--mode WIDTHxHEIGHT[@HZ] chooses a mode)";
}
