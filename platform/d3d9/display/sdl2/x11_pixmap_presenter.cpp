#include "platform/d3d9/display/sdl2/x11_pixmap_presenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace d3d9 {
namespace {

bool failed = false;
int NoteFailure(::Display*, XErrorEvent*) {
  failed = true;
  return 0;
}

// Runs `step` with X errors noted instead of ending the program (a pixmap of a large mode may
// not fit the server's memory); true where none came.
template <typename Step>
bool WithoutErrors(::Display* display, Step step) {
  XSync(display, False);
  failed = false;
  auto* previous = XSetErrorHandler(&NoteFailure);
  step();
  XSync(display, False);
  XSetErrorHandler(previous);
  return !failed;
}

// A segment of `bytes` shared with the server; none where it cannot be made or the server cannot
// attach it (a server on another machine, over a forwarded connection, refuses it).
std::optional<XShmSegmentInfo> AttachSegment(::Display* display, std::size_t bytes) {
  XShmSegmentInfo segment{};
  segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (segment.shmid < 0) return std::nullopt;
  void* address = shmat(segment.shmid, nullptr, 0);
  bool attached = false;
  if (address != reinterpret_cast<void*>(-1)) {
    segment.shmaddr = static_cast<char*>(address);
    segment.readOnly = False;
    attached = WithoutErrors(display, [&] { XShmAttach(display, &segment); });
    if (!attached) shmdt(segment.shmaddr);
  }
  // Marked for removal at once: the system frees it when the server and this process let go of
  // it, however either ends.
  shmctl(segment.shmid, IPC_RMID, nullptr);
  if (!attached) return std::nullopt;
  return segment;
}

void DetachSegment(::Display* display, XShmSegmentInfo& segment) {
  WithoutErrors(display, [&] { XShmDetach(display, &segment); });
  shmdt(segment.shmaddr);
}

}  // namespace

struct X11PixmapPresenter::Server {
  ::Display* display = nullptr;
  ::Window window = None;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  std::vector<Pixmap> pixmaps;
  // A new frame goes to the server through a shared-memory segment where the server can attach
  // one (it runs on this machine): copied once into the segment and once by the server into the
  // pixmap, instead of sent whole through the connection. Null: sent through the connection.
  XImage* shared = nullptr;
  XShmSegmentInfo segment{};
  bool attached = false;
  // Better still, where the server keeps pixmaps in segments shared with this process: each slot's
  // pixmap is one, a new frame is copied once, straight into it, and the server copies nothing
  // until it shows it. Empty otherwise.
  std::vector<XShmSegmentInfo> sharedPixmaps;
  std::ptrdiff_t sharedPitch = 0;

  void ShareMemory(UINT width, UINT height);
  void UnshareMemory();
  bool MakeSharedPixmaps(std::size_t count, UINT width, UINT height);
  void FreePixmaps();
};

bool X11PixmapPresenter::Server::MakeSharedPixmaps(std::size_t count, UINT width, UINT height) {
  int major = 0;
  int minor = 0;
  Bool pixmapsShared = False;
  if (!XShmQueryExtension(display) || !XShmQueryVersion(display, &major, &minor, &pixmapsShared) || !pixmapsShared ||
      XShmPixmapFormat(display) != ZPixmap || ImageByteOrder(display) != LSBFirst) {
    return false;
  }
  int formats = 0;
  XPixmapFormatValues* listed = XListPixmapFormats(display, &formats);
  bool fourBytes = false;
  for (int i = 0; i < formats; ++i) {
    if (listed[i].depth == depth) fourBytes = listed[i].bits_per_pixel == 32 && listed[i].scanline_pad <= 32;
  }
  if (listed != nullptr) XFree(listed);
  if (!fourBytes) return false;
  sharedPitch = static_cast<std::ptrdiff_t>(width) * 4;
  const std::size_t bytes = static_cast<std::size_t>(sharedPitch) * height;
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<XShmSegmentInfo> piece = AttachSegment(display, bytes);
    if (!piece) break;
    sharedPixmaps.push_back(*piece);
    Pixmap pixmap = None;
    if (!WithoutErrors(display, [&] {
          pixmap = XShmCreatePixmap(display, window, piece->shmaddr, &sharedPixmaps.back(), width, height,
                                    static_cast<unsigned>(depth));
        })) {
      break;
    }
    pixmaps.push_back(pixmap);
    // Its pages brought in now on both sides, this process's and the server's (which maps them
    // anew), so that neither the first copy of a picture nor its first showing waits for them.
    std::memset(piece->shmaddr, 0, bytes);
  }
  if (pixmaps.size() == count && WithoutErrors(display, [&] {
        for (Pixmap pixmap : pixmaps) XFillRectangle(display, pixmap, gc, 0, 0, width, height);
      })) {
    return true;
  }
  FreePixmaps();
  return false;
}

void X11PixmapPresenter::Server::FreePixmaps() {
  WithoutErrors(display, [&] {
    for (Pixmap pixmap : pixmaps) {
      if (pixmap != None) XFreePixmap(display, pixmap);
    }
  });
  pixmaps.clear();
  for (XShmSegmentInfo& piece : sharedPixmaps) DetachSegment(display, piece);
  sharedPixmaps.clear();
}

void X11PixmapPresenter::Server::ShareMemory(UINT width, UINT height) {
  // Xlib converts nothing on the way through shared memory: only a server that stores the
  // frame's bytes as they are.
  if (!XShmQueryExtension(display) || ImageByteOrder(display) != LSBFirst) return;
  shared = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment, width, height);
  if (shared == nullptr) return;
  if (shared->bits_per_pixel == 32) {
    if (const std::optional<XShmSegmentInfo> made =
            AttachSegment(display, static_cast<std::size_t>(shared->bytes_per_line) * height)) {
      segment = *made;
      shared->data = segment.shmaddr;
      attached = true;
    }
  }
  if (!attached) UnshareMemory();
}

void X11PixmapPresenter::Server::UnshareMemory() {
  if (attached) DetachSegment(display, segment);
  if (shared != nullptr) {
    shared->data = nullptr;  // the segment's, not Xlib's to free
    XDestroyImage(shared);
  }
  shared = nullptr;
  attached = false;
  segment = XShmSegmentInfo{};
}

std::unique_ptr<X11PixmapPresenter> X11PixmapPresenter::Create(SDL_Window* window, UINT width,
                                                               UINT height, std::size_t slots,
                                                               bool byPresent, UINT modeRate) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  if (width > 32767 || height > 32767) return nullptr;  // X's coordinates are 16-bit
  auto server = std::make_unique<Server>();
  server->display = info.info.x11.display;
  server->window = info.info.x11.window;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(server->display, server->window, &attributes)) return nullptr;
  const Visual* visual = attributes.visual;
  if (attributes.depth != 24 || visual == nullptr || visual->red_mask != 0xFF0000 ||
      visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
    return nullptr;
  }
  std::unique_ptr<X11PresentQueue> present;
  if (byPresent) {
    present = X11PresentQueue::Create(server->display, static_cast<std::uint32_t>(server->window));
    if (!present) return nullptr;
  }
  server->visual = attributes.visual;
  server->depth = attributes.depth;
  const std::size_t count = std::max<std::size_t>(slots, 1);
  bool made = WithoutErrors(server->display, [&] { server->gc = XCreateGC(server->display, server->window, 0, nullptr); });
  if (made && !server->MakeSharedPixmaps(count, width, height)) {
    made = WithoutErrors(server->display, [&] {
      for (std::size_t i = 0; i < count; ++i) {
        server->pixmaps.push_back(XCreatePixmap(server->display, server->window, width, height,
                                                static_cast<unsigned>(server->depth)));
        // The server takes a pixmap's memory when it is first drawn into; filled now, before the
        // first frame, so that the first showing of each picture does not wait for it.
        XFillRectangle(server->display, server->pixmaps.back(), server->gc, 0, 0, width, height);
      }
    });
    if (made) server->ShareMemory(width, height);
  }
  std::unique_ptr<X11PixmapPresenter> presenter(
      new X11PixmapPresenter(std::move(server), width, height));
  if (!made) return nullptr;  // what was made goes with the presenter
  presenter->present_ = std::move(present);
  presenter->judge_ = CounterJudge(modeRate);
  // Measured from now: the first picture takes a while to be made, and the refreshes meanwhile
  // may judge a counter far off the mode's rate before it has paced anything.
  if (presenter->present_ && modeRate != 0) {
    presenter->timerMeanwhile_ = presenter->present_->AskRefreshes(kEarlyCounterSamples, std::chrono::milliseconds(250));
  }
  return presenter;
}

X11PixmapPresenter::X11PixmapPresenter(std::unique_ptr<Server> server, UINT width, UINT height)
    : server_(std::move(server)), width_(width), height_(height) {}

std::size_t X11PixmapPresenter::Slots() const { return server_->pixmaps.size(); }

X11PixmapPresenter::~X11PixmapPresenter() {
  if (!server_) return;
  server_->UnshareMemory();
  server_->FreePixmaps();
  WithoutErrors(server_->display, [&] {
    if (server_->gc != nullptr) XFreeGC(server_->display, server_->gc);
  });
}

void X11PixmapPresenter::Abandon() {
  // The pixmaps belong to the connection, not to the window, and are still freed.
  server_->window = None;
  if (present_) present_->Abandon();
}

bool X11PixmapPresenter::Queue(std::size_t slot) {
  if (server_->window == None || slot >= server_->pixmaps.size()) return false;
  shown_ = slot;
  return true;
}

bool X11PixmapPresenter::Fill(std::size_t slot, const FrameView& frame) {
  if (server_->window == None || slot >= server_->pixmaps.size() || !Fits(frame, width_, height_)) return false;
  if (!server_->sharedPixmaps.empty()) {
    // No request of the server's reads this pixmap now: each showing of it was waited for, and
    // a new frame never goes into the slot on screen.
    CopyRows(reinterpret_cast<std::uint8_t*>(server_->sharedPixmaps[slot].shmaddr), server_->sharedPitch, frame.pixels,
             frame.pitch, std::size_t{width_} * 4, height_);
    return true;
  }
  if (XImage* shared = server_->shared) {
    const std::size_t row = std::size_t{width_} * 4;
    const std::ptrdiff_t pitch = shared->bytes_per_line;
    for (UINT y = 0; y < height_; ++y) std::memcpy(shared->data + pitch * y, frame.pixels + frame.pitch * y, row);
    // Waited for, as WithoutErrors syncs: the segment is written again by the next frame.
    return WithoutErrors(server_->display, [&] {
      XShmPutImage(server_->display, server_->pixmaps[slot], server_->gc, shared, 0, 0, 0, 0, width_, height_, False);
    });
  }
  // The frame's own memory as the image: Xlib sends it row by row, stepping by its pitch.
  XImage* image = XCreateImage(server_->display, server_->visual,
                               static_cast<unsigned>(server_->depth), ZPixmap, 0,
                               const_cast<char*>(reinterpret_cast<const char*>(frame.pixels)),
                               width_, height_, 32, static_cast<int>(frame.pitch));
  if (image == nullptr) return false;
  image->byte_order = LSBFirst;
  const bool put = WithoutErrors(server_->display, [&] {
    XPutImage(server_->display, server_->pixmaps[slot], server_->gc, image, 0, 0, 0, 0, width_,
              height_);
  });
  image->data = nullptr;  // not Xlib's to free
  XDestroyImage(image);
  return put;
}

void X11PixmapPresenter::Show() {
  if (server_->window == None) return;
  ::Display* display = server_->display;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, server_->window, &attributes) &&
      (attributes.width != static_cast<int>(width_) || attributes.height != static_cast<int>(height_))) {
    // The window has not reached the mode's size yet (or went past it): the frame one to one in
    // the corner, the rest black.
    XSetForeground(display, server_->gc, 0);
    XFillRectangle(display, server_->window, server_->gc, 0, 0,
                   static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height));
  }
  shownLast_ = shown_;
  if (present_) {
    ShowByPresent();
    return;
  }
  shownOn_.reset();
  CopyShown();
}

void X11PixmapPresenter::CopyShown() {
  XCopyArea(server_->display, server_->pixmaps[shown_], server_->window, server_->gc, 0, 0, width_, height_, 0, 0);
  // The present is done when the server has copied the frame, not when the request was queued.
  XSync(server_->display, False);
}

void X11PixmapPresenter::ShowAgain() {
  if (server_->window == None || !shownLast_) return;
  ::Display* display = server_->display;
  // Copied by the server at once: an exposure has nothing to wait for, and a refresh that shows
  // the frame before it is what the window showed anyway.
  XCopyArea(display, server_->pixmaps[*shownLast_], server_->window, server_->gc, 0, 0, width_, height_, 0, 0);
  // A window larger than the frame (a switch to a larger mode under way) is black beyond it, not
  // what covered it before; only the parts beyond, so the frame itself never blinks.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, server_->window, &attributes)) {
    const int width = static_cast<int>(width_);
    const int height = static_cast<int>(height_);
    XSetForeground(display, server_->gc, 0);
    if (attributes.width > width) {
      XFillRectangle(display, server_->window, server_->gc, width, 0, static_cast<unsigned>(attributes.width - width),
                     static_cast<unsigned>(attributes.height));
    }
    if (attributes.height > height) {
      XFillRectangle(display, server_->window, server_->gc, 0, height, static_cast<unsigned>(std::min(attributes.width, width)),
                     static_cast<unsigned>(attributes.height - height));
    }
  }
  XFlush(display);
}

void X11PixmapPresenter::TakeReports() {
  // Before the caller times the frame: the one the counter takes over with is not timed as well,
  // or it would come a refresh after the timer's.
  if (!present_ || judge_.Judged() || !timerMeanwhile_) return;
  if (!JudgeRefreshes(present_->TakeRefreshes(), false)) return;
  timerMeanwhile_ = !judge_.PastEarlyVerdict() && framesMeanwhile_ < kCounterSamples;
}

void X11PixmapPresenter::ShowByPresent() {
  // Refreshes reported while nothing was shown may already tell a counter off the mode's rate, so
  // that it never paces a frame.
  if (!judge_.Judged()) {
    if (!JudgeRefreshes(present_->TakeRefreshes())) return;
    // The caller timed this frame (TakeReports decides before it does): shown by the timer too.
    if (timerMeanwhile_) {
      if (present_->RefreshesAwaited() == 0) present_->AskMoreRefreshes(kEarlyCounterSamples);
      ++framesMeanwhile_;
      shownOn_.reset();
      CopyShown();
      return;
    }
  }
  // A report comes within a refresh; this much longer means the counter has stopped.
  constexpr std::chrono::milliseconds kPatience{250};
  const std::optional<CounterSample> shown =
      present_->ShowAndWait(static_cast<std::uint32_t>(server_->pixmaps[shown_]), kPatience);
  if (!shown) {
    GiveUpPresent("no report of a shown frame from the display counter within 250 ms: the timer paces the frames");
    return;
  }
  shownOn_ = shown->msc;
  if (judge_.Judged()) return;
  std::vector<CounterSample> refreshes = present_->TakeRefreshes();
  refreshes.push_back(*shown);
  std::sort(refreshes.begin(), refreshes.end(),
            [](const CounterSample& a, const CounterSample& b) { return a.msc < b.msc; });
  JudgeRefreshes(refreshes);
}

bool X11PixmapPresenter::JudgeRefreshes(const std::vector<CounterSample>& refreshes, bool showing) {
  for (const CounterSample& refresh : refreshes) {
    const std::optional<CounterVerdict> verdict = judge_.Add(refresh);
    if (!verdict) continue;
    if (!verdict->kept) {
      GiveUpPresent(verdict->reason, showing);
      return false;
    }
    SetDescription(Describe({PresenterKind::kX11Present, "", verdict->reason}));
  }
  return true;
}

void X11PixmapPresenter::GiveUpPresent(const std::string& why, bool showing) {
  present_.reset();
  shownOn_.reset();
  timerMeanwhile_ = false;
  SetDescription(Describe({PresenterKind::kX11Pixmaps, "", why}));
  // The frame went to the server but was not reported shown: copied as well, so it is on screen.
  if (showing) CopyShown();
}

}  // namespace d3d9
