// Frames kept on the X server (sdl2_presenter.h): one pixmap per slot, filled once per frame,
// and copied into the window by the server at each present. Nothing crosses the connection for a
// frame that comes again, which is what the window surface cannot offer: it sends every frame
// whole. Only for windows of an X server whose visual stores pixels as the frames do.
//
// Shown by the Present extension (x11_present.h) where asked: each frame at the refresh after
// the one before, Show returning once the server reports it shown. The first kCounterSamples
// refreshes judge the display's counter against the mode's rate (JudgeDisplayCounter), counted
// from the presenter's making, so that those before the first frame count too; where it fails,
// or a report does not come, the frames are copied into the window from then on and the caller's
// timer paces them. Until a counter far off the mode's rate would have been given up (its
// kEarlyCounterSamples-th refresh, a few hundredths of a second), the frames are copied and
// timed in the same way, so that such a counter paces none of them.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/d3d9/display/sdl2/presenter_choice.h"
#include "platform/d3d9/display/sdl2/sdl2_presenter.h"
#include "platform/d3d9/display/sdl2/x11_present.h"

namespace d3d9 {

class X11PixmapPresenter final : public Sdl2Presenter {
 public:
  // Null where the window is not an X11 one with a 24-bit true-colour visual in X8R8G8B8 order.
  // byPresent: shown by the Present extension, judged against modeRate (Hz); null where the
  // server has no Present then.
  static std::unique_ptr<X11PixmapPresenter> Create(SDL_Window* window, UINT width, UINT height,
                                                    std::size_t slots, bool byPresent = false,
                                                    UINT modeRate = 0);
  ~X11PixmapPresenter() override;

  std::size_t Slots() const override;
  bool Fill(std::size_t slot, const FrameView& frame) override;
  bool Queue(std::size_t slot) override;
  void Show() override;
  void ShowAgain() override;
  void Abandon() override;
  void TakeReports() override;
  bool PacedByCounter() const override { return present_ != nullptr && !timerMeanwhile_; }
  std::optional<std::uint64_t> ShownOnRefresh() const override { return shownOn_; }
  bool CounterJudged() const override { return judge_.Judged(); }

 private:
  struct Server;
  X11PixmapPresenter(std::unique_ptr<Server> server, UINT width, UINT height);
  void ShowByPresent();
  // showing: the queued frame is being shown, and is copied into the window.
  void GiveUpPresent(const std::string& why, bool showing = true);
  // Hands the refreshes, in the counter's order, to the judge; false where the counter was given up.
  bool JudgeRefreshes(const std::vector<CounterSample>& refreshes, bool showing = true);
  // Copies the queued frame into the window at once and waits until the server has done it.
  void CopyShown();

  std::unique_ptr<Server> server_;
  UINT width_;
  UINT height_;
  std::size_t shown_ = 0;  // the slot Show copies from
  std::optional<std::size_t> shownLast_;  // the slot of the latest Show
  std::unique_ptr<X11PresentQueue> present_;
  CounterJudge judge_{0};
  std::optional<std::uint64_t> shownOn_;
  // The counter is not past its early verdict: the frames are copied and the caller's timer paces
  // them meanwhile, for at most kCounterSamples frames. Only where the refreshes were asked for
  // at the start, so that they come without frames.
  bool timerMeanwhile_ = false;
  std::size_t framesMeanwhile_ = 0;
};

}  // namespace d3d9
