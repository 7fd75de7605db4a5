// The main window beyond the designed viewer: views, filter, line mixing, the LCD phase guard,
// the window and full-screen, taking a lost display again, the picture list's keys and caption,
// and files dropped on the window.
#include "app/Unit1.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/display_mode.h"
#include "app/failure_lines.h"
#include "platform/rtl/ErrorLines.h"
#include "platform/rtl/SysUtils.h"
#include "present/recover.h"
#include "screen/cadence.h"
#include "screen/palette.h"

namespace {

constexpr WORD kF11 = VK_F1 + 10;

// What one refresh copies of a picture on its way in: about a millisecond's memory traffic, while
// the designed textures' 0.6 MB come in at once.
constexpr std::size_t kUploadBytesPerRefresh = std::size_t{16} << 20;

// Filter and line mixing step 0, 1, 2 and round again; a value outside them starts over at 0.
std::uint8_t NextMode(std::uint8_t mode) { return mode < 2 ? static_cast<std::uint8_t>(mode + 1) : 0; }

std::shared_ptr<const PictureRecipe> RecipeOf(const ViewerSettings& settings) {
  auto recipe = std::make_shared<PictureRecipe>();
  recipe->settings = settings;
  recipe->colours = Colours;
  recipe->mixing = PaletteMixTable(settings);
  return recipe;
}

const char* ViewName(View view) {
  switch (view) {
    case View::Mix: return "mix";
    case View::PictureA: return "screen A";
    case View::PictureB: return "screen B";
    case View::PictureC: return "screen C";
    case View::FlickerMap: return "flicker map";
    case View::Alternation: break;
  }
  return nullptr;
}

}  // namespace

void Tform1::ChooseDisplayMode() {
  ModeQuestion question;
  question.desktopAsked = Arguments.overrides.desktopMode;
  question.modeGiven = Arguments.overrides.width.has_value();
  question.filesGiven = !Pictures.pictures.empty();
  question.windowed = Settings.window != 0;
  question.settings = Settings;
  if (!question.desktopAsked && (question.modeGiven || !question.filesGiven || question.windowed)) return;
  // A Direct3D object of its own, only to ask: the device's comes with the device.
  const Com<IDirect3D9> direct3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  if (!direct3d) return;
  D3DDISPLAYMODE current{};
  if (FAILED(direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &current)) || current.Width == 0 ||
      current.Height == 0)
    return;
  question.offered = OfferedModes(*direct3d.get());
  const ModeChoice choice = ChooseMode(question);
  if (choice == ModeChoice::Configured) return;
  if (choice == ModeChoice::CurrentWithNote && WriteFailureLines)
    WriteErrorLine(CurrentModeNote(Settings, {current.Width, current.Height, current.RefreshRate}));
  Settings.width = static_cast<std::uint16_t>(current.Width);
  Settings.height = static_cast<std::uint16_t>(current.Height);
  if (current.RefreshRate != 0 && current.RefreshRate <= 0xFF)
    Settings.frequency = static_cast<std::uint8_t>(current.RefreshRate);
}

bool Tform1::ViewKeyDown(WORD key) {
  // L on a picture that comes in over refreshes waits for its pictures as a change of picture
  // does, stepping from the line mixing on its way.
  if (key == 'L' && ChangeWaits(WantedIndex())) {
    const PendingChange change{true, WantedIndex(), Change.waiting && Change.backwards,
                               NextMode(WantedBlinkmode())};
    Change = change;
    StepChange();
    return true;
  }
  if (key == VK_TAB || key == 'M' || key == 'F' || key == 'L' || key == kF11 || (key >= '0' && key <= '3') ||
      (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 3))
    FinishUpload();
  switch (key) {
    case VK_TAB: ShowView(Views.view == View::Mix ? View::Alternation : View::Mix); return true;
    case 'M': ShowView(Views.view == View::FlickerMap ? View::Alternation : View::FlickerMap); return true;
    case '0':
    case VK_NUMPAD0: ShowView(View::Alternation); return true;
    case '1':
    case VK_NUMPAD0 + 1: ShowView(View::PictureA); return true;
    case '2':
    case VK_NUMPAD0 + 2: ShowView(View::PictureB); return true;
    case '3':
    case VK_NUMPAD0 + 3:
      if (Screens.size() < 3) return false;
      ShowView(View::PictureC);
      return true;
    case 'F': Settings.filter = NextMode(Settings.filter); return true;
    case 'L': {
      Settings.blinkmode = NextMode(Settings.blinkmode);
      // Built ahead by the new line mixing, the pictures are only copied.
      const std::optional<ReadyPicture> ready =
          Prefetch && PictureIndex < Pictures.pictures.size()
              ? Prefetch->Take(Pictures, PictureIndex, Settings, Colours)
              : std::nullopt;
      RebuildPictures(ready ? ready->prepared.get() : nullptr);
      PrepareNeighbours();
      return true;
    }
    case kF11: SwitchWindow(); return true;
    default: return false;
  }
}

void Tform1::ShowView(View view) {
  // A mix missing after a start-up cut short is made from the pictures as they stand.
  if ((view == View::Mix || view == View::FlickerMap) && !Objects.TextureMix) BuildMix(Objects, PaletteMixTable(Settings));
  if (view == View::FlickerMap && !Objects.TextureFlicker) BuildFlickerMap(Objects, &Flicker);
  Views.view = view;
  UpdateCaption();
}

HRESULT Tform1::ShowScreens(const ScreenPlanes& screen0, const ScreenPlanes& screen1) {
  return ShowScreens(std::vector<ScreenPlanes>{screen0, screen1}, Canvas{});
}

HRESULT Tform1::ShowScreens(const std::vector<ScreenPlanes>& screens, const Canvas& canvas,
                            const PreparedPictures* prepared) {
  Screens = screens;
  ScreensRead = true;
  if (Views.view == View::PictureC && screens.size() < 3) Views.view = View::Alternation;
  Views.current = 0;
  const bool canvasChanged = canvas != PictureCanvas;
  if (canvasChanged) {
    PictureCanvas = canvas;
    Geometry = Settings.window != 0 && BackBufferWidth > 0 ? PictureGeometry(BackBufferWidth, BackBufferHeight)
                                                          : PictureGeometry();
    if (Objects.device) ::InitGeometry(Objects, Geometry);
    if (WriteFailureLines && (Geometry.W == 0 || Geometry.H == 0)) {
      WriteErrorLine("the picture's canvas of " + std::to_string(canvas.width) + "x" + std::to_string(canvas.height) +
                     " is larger than the display's " + std::to_string(Settings.width) + "x" +
                     std::to_string(Settings.height) + "; the picture is blank");
    }
  }
  const HRESULT hr = RebuildPictures(prepared);
  // The textures follow the canvas; a canvas that makes them larger than the device allows leaves
  // the picture blank, which start-up's textures say too.
  const bool texturesMissing =
      !Objects.TextureA || !Objects.TextureB || (screens.size() > 2 && !Objects.TextureC);
  if (WriteFailureLines && canvasChanged && Objects.device && texturesMissing) {
    const unsigned n = Settings.texturemode;
    WriteErrorLine("texturemode " + std::to_string(n) + " asks for textures of " + std::to_string(canvas.width * n) +
                   "x" + std::to_string(canvas.height * n) + " for the picture's canvas of " +
                   std::to_string(canvas.width) + "x" + std::to_string(canvas.height) +
                   ", which the device cannot make; the picture is blank");
  }
  return hr;
}

DisplayGeometry Tform1::PictureGeometry() const { return PictureGeometry(Settings.width, Settings.height); }

DisplayGeometry Tform1::PictureGeometry(int width, int height) const {
  return ComputeGeometry(Settings, width, height, PictureCanvas);
}

HRESULT Tform1::RebuildPictures(const PreparedPictures* prepared) {
  if (!ScreensRead) return E_FAIL;
  const MixTable mixing = PaletteMixTable(Settings);
  HRESULT hr = S_OK;
  if (prepared != nullptr) {
    // A copy under way is of these pictures: the rest of it, and the textures trade places.
    hr = Upload.Busy() ? Upload.Finish(Objects) : FillTextures(Objects, *prepared);
  } else {
    ++BuiltOnFrameLoop;
    hr = FillTextures(Objects, Screens, PictureCanvas, Settings, Colours);
    BuildMix(Objects, mixing);
  }
  // The flicker map is made when first asked for, and follows the pictures from then on.
  if (Objects.TextureFlicker) BuildFlickerMap(Objects, &Flicker);
  SetMargins(Views, Screens, Colours, Settings.border != 0, mixing);
  return hr;
}

void Tform1::UpdateCaption() {
  if (RateText.empty()) return;
  const char* name = ViewName(Views.view);
  std::string view = name == nullptr ? "" : std::string("  ") + name;
  if (Views.view == View::FlickerMap) view += " " + FormatFloat("%.1f", Flicker.visiblePercent) + "% visible";
  SetCaption(RateText + view + PictureCaption());
}

std::string CadenceLine(int rateHz, const Cadence& cadence) {
  char cycle[32];
  std::snprintf(cycle, sizeof cycle, "%.1f", rateHz / (2.0 * cadence.hold));
  return "cadence lcd at " + std::to_string(rateHz) + " Hz: hold " + std::to_string(cadence.hold) + ", a cycle of " +
         cycle + " Hz, phase guard " +
         (cadence.phaseGuard == 0 ? std::string("off") : "every " + std::to_string(cadence.phaseGuard) + " s");
}

int Tform1::DisplayRate() {
  D3DDISPLAYMODE mode{};
  if (Settings.window != 0 && Objects.direct3d &&
      SUCCEEDED(Objects.direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)) && mode.RefreshRate != 0) {
    return static_cast<int>(mode.RefreshRate);
  }
  return Settings.frequency;
}

void Tform1::ApplyCadence() {
  if (Settings.cadence != static_cast<std::uint8_t>(CadenceName::Lcd)) return;
  const int rate = DisplayRate();
  if (CadenceRate == 0) {
    SettingsCadence = {Settings.hold, Settings.phase_guard};
  } else if (rate == CadenceRate) {
    return;
  }
  CadenceRate = rate;
  ViewerSettings chosenFrom = Settings;
  chosenFrom.hold = SettingsCadence.hold;
  chosenFrom.phase_guard = SettingsCadence.phaseGuard;
  const Cadence cadence = ChooseCadence(chosenFrom, rate);
  Settings.hold = cadence.hold;
  Settings.phase_guard = cadence.phaseGuard;
  Views.hold = cadence.hold;
  if (Arguments.stats) WriteErrorLine(CadenceLine(rate, cadence));
}

void Tform1::StepPhaseGuard(DWORD now) {
  if (Settings.phase_guard == 0) return;
  if (!PhaseGuardStarted) {
    PhaseGuardStarted = true;
    LastPhaseGuardTime = now;
    return;
  }
  // Unsigned, as the rate's interval, so the wrap of the tick count changes nothing.
  if (now - LastPhaseGuardTime >= DWORD{Settings.phase_guard} * 1000u) {
    Views.extraRefresh = true;
    LastPhaseGuardTime = now;
  }
}

bool Tform1::RecoverDisplay() {
  const HRESULT hr = RecoverDevice(Objects, Presentation(), Geometry);
  if (hr == D3DERR_DEVICELOST) return false;
  DisplayLost = false;
  if (FAILED(hr)) {
    Active = FALSE;
    ReportFailure();
    return false;
  }
  return true;
}

void Tform1::ShapeWindow() {
  BackBufferWidth = Settings.width;
  BackBufferHeight = Settings.height;
  if (Settings.window == 0) {
    SetBorderStyle(bsNone);
    SetBounds(0, 0, Settings.width, Settings.height);
    return;
  }
  SetFormStyle(fsNormal);
  SetWindowState(wsNormal);
  SetBorderStyle(bsSizeable);
  SetClientWidth(Settings.width);
  SetClientHeight(Settings.height);
}

D3DPRESENT_PARAMETERS Tform1::Presentation() {
  D3DPRESENT_PARAMETERS parameters = PresentParameters(Settings, Handle());
  if (Settings.window != 0) {
    parameters.BackBufferWidth = static_cast<UINT>(BackBufferWidth);
    parameters.BackBufferHeight = static_cast<UINT>(BackBufferHeight);
  }
  return parameters;
}

bool Tform1::FollowClientSize() {
  const int width = ClientWidth(), height = ClientHeight();
  if (!Objects.device || width <= 0 || height <= 0) return true;
  if (width == BackBufferWidth && height == BackBufferHeight) return true;
  BackBufferWidth = width;
  BackBufferHeight = height;
  Geometry = PictureGeometry(width, height);
  if (SUCCEEDED(ResetDevice(Objects, Presentation(), Geometry))) return true;
  Active = FALSE;
  ReportFailure();
  return false;
}

void Tform1::SwitchWindow() {
  if (!Objects.device || DisplayLost) return;
  Settings.window = Settings.window == 0 ? 1 : 0;
  // To a window, the display leaves full-screen before the window takes its shape: a full-screen
  // window takes each new size as a reason to take the mode again, a wait for the window manager
  // each time, and keeps no border. To full-screen, the window goes to the corner with its frame
  // on, which the window manager takes away as it makes the window full-screen: a window that
  // already stands where full-screen puts it gives the manager nothing to do, and SDL waits for
  // an answer in vain, once on the way in and once on the way out.
  const bool toWindow = Settings.window != 0;
  BackBufferWidth = Settings.width;
  BackBufferHeight = Settings.height;
  if (!toWindow) SetBounds(0, 0, Settings.width + Width() - ClientWidth(), Settings.height + Height() - ClientHeight());
  Geometry = PictureGeometry();
  if (FAILED(ResetDevice(Objects, Presentation(), Geometry))) {
    Active = FALSE;
    ReportFailure();
    return;
  }
  if (toWindow) {
    ShapeWindow();
  } else {
    SetBorderStyle(bsNone);
  }
  ApplyCadence();
}

bool OpenPictureList(const CommandLine& arguments, PictureList* pictures) {
  if (arguments.files.empty()) return true;
  *pictures = OpenPictureIndex(arguments.files, arguments.pair);
  for (const std::string& note : pictures->notes)
    std::fprintf(stderr, "quillmesh: %s\n", EscapeControlCharacters(note).c_str());
  std::fflush(stderr);
  if (!pictures->pictures.empty()) return true;
  const std::size_t count = arguments.files.size();
  Application->ShowException(Exception(count == 1 ? "nothing to show: the file given holds no picture"
                                                  : "nothing to show: none of the " + std::to_string(count) +
                                                        " files given holds a picture"));
  return false;
}

bool Tform1::PictureKey(WORD key) {
  const std::size_t count = Pictures.pictures.size();
  if (count == 0) return false;
  // From the picture on its way in, where one is.
  const std::size_t from = WantedIndex();
  if (key == VK_NEXT || key == VK_SPACE) {
    ShowPicture((from + 1) % count, false, WantedBlinkmode());
  } else if (key == VK_PRIOR || key == VK_BACK) {
    ShowPicture((from + count - 1) % count, true, WantedBlinkmode());
  } else {
    return false;
  }
  return true;
}

void Tform1::FormDropFiles(TObject*, const std::vector<std::string>& files, int ignored) {
  if (ignored > 0)
    WriteErrorLine(std::to_string(ignored) + (ignored == 1 ? " item of the drop names" : " items of the drop name") +
                   " no local file (only file:// addresses are opened); ignored");
  if (files.empty()) return;
  // The drop's picture takes the place of any change on its way; a line mixing L asked for stays.
  const std::uint8_t blinkmode = WantedBlinkmode();
  FinishUpload();
  CancelChange();
  PictureList dropped = OpenPictureIndex(files, Arguments.pair);
  for (const std::string& note : dropped.notes) WriteErrorLine(note);
  if (dropped.pictures.empty()) {
    WriteErrorLine(files.size() == 1 ? std::string("the file dropped holds no picture")
                                     : "none of the " + std::to_string(files.size()) + " files dropped holds a picture");
    return;
  }
  // After the picture shown; before any list the designed pair is what is shown.
  const std::size_t at = Pictures.pictures.empty() ? 0 : PictureIndex + 1;
  InsertPictures(Pictures, at, std::move(dropped));
  ShowPicture(at, false, blinkmode);
}

void Tform1::ShowPicture(std::size_t index, bool backwards, std::optional<std::uint8_t> blinkmode) {
  const std::uint8_t mixing = blinkmode.value_or(Settings.blinkmode);
  CancelChange();
  if (!Pictures.pictures.empty() && ChangeWaits(index % Pictures.pictures.size())) {
    Change = {true, index % Pictures.pictures.size(), backwards, mixing};
    StepChange();
    // The count may have changed (a drop) while the picture shown stays.
    if (Change.waiting) UpdateCaption();
    return;
  }
  Settings.blinkmode = mixing;
  // A picture is read when it is shown; one whose file went bad since the list was opened is
  // skipped with its note and leaves the list, so the count stays true.
  PicturePair picture;
  std::shared_ptr<const PreparedPictures> prepared;
  std::string note;
  while (!Pictures.pictures.empty()) {
    index %= Pictures.pictures.size();
    if (std::optional<ReadyPicture> ready =
            Prefetch ? Prefetch->Take(Pictures, index, Settings, Colours) : std::nullopt) {
      picture = std::move(ready->picture);
      prepared = std::move(ready->prepared);
      break;
    }
    ++BuiltOnFrameLoop;
    if (LoadPicture(Pictures, index, &picture, &note)) break;
    std::fprintf(stderr, "quillmesh: %s\n", EscapeControlCharacters(note).c_str());
    std::fflush(stderr);
    DropPicture(Pictures, index);
    if (backwards) index += Pictures.pictures.size() - 1;
  }
  if (Pictures.pictures.empty()) {
    PictureIndex = 0;
    UpdateCaption();
    return;
  }
  BeginChange(index, std::move(picture), std::move(prepared), mixing, false);
}

void Tform1::BeginChange(std::size_t index, PicturePair picture, std::shared_ptr<const PreparedPictures> prepared,
                         std::uint8_t blinkmode, bool rebuilds) {
  DropUpload();
  if (prepared && PreparedBytes(*prepared) > kUploadBytesPerRefresh && Upload.Start(Objects, prepared)) {
    UploadIndex = index;
    UploadPicture = std::move(picture);
    UploadPrepared = std::move(prepared);
    UploadBlinkmode = blinkmode;
    UploadRebuilds = rebuilds;
    return;
  }
  Settings.blinkmode = blinkmode;
  ShowPrepared(index, picture, prepared.get(), rebuilds);
  if (Prefetch) Prefetch->Retire(std::move(prepared));
}

bool Tform1::ChangeWaits(std::size_t index) const {
  if (!Prefetch || !Objects.device || index >= Pictures.pictures.size()) return false;
  // Before it is read, a picture's size is its canvas's, in two pictures and their mix at least.
  const Canvas& canvas = index == PictureIndex && ScreensRead ? PictureCanvas : Pictures.pictures[index].canvas;
  const std::size_t scale = Settings.texturemode;
  return std::size_t{3} * 4 * static_cast<std::size_t>(std::max(canvas.width, 0)) * scale *
             static_cast<std::size_t>(std::max(canvas.height, 0)) * scale >
         kUploadBytesPerRefresh;
}

std::size_t Tform1::WantedIndex() const {
  return Change.waiting ? Change.index : Upload.Busy() ? UploadIndex : PictureIndex;
}

std::uint8_t Tform1::WantedBlinkmode() const {
  return Change.waiting ? Change.blinkmode : Upload.Busy() ? UploadBlinkmode : Settings.blinkmode;
}

void Tform1::CancelChange() { Change = {}; }

void Tform1::StepChange() {
  while (Change.waiting && Prefetch && !Pictures.pictures.empty()) {
    ViewerSettings wanted = Settings;
    wanted.blinkmode = Change.blinkmode;
    PictureProgress progress = Prefetch->Progress(Pictures, Change.index, wanted, Colours);
    switch (progress.state) {
      case PictureProgress::Working: return;
      case PictureProgress::NotAsked: AskForChange(); return;
      case PictureProgress::Ready:
        Change.waiting = false;
        BeginChange(Change.index, std::move(progress.ready->picture), std::move(progress.ready->prepared),
                    Change.blinkmode, Change.index == PictureIndex);
        return;
      case PictureProgress::Failed: break;
    }
    // The picture shown and the one on its way in are read already: their screens are asked with.
    if (Change.index == PictureIndex || (Upload.Busy() && Change.index == UploadIndex)) {
      AskForChange();
      return;
    }
    // Skipped with its note and out of the list, as a key finds it, in the key's direction.
    std::fprintf(stderr, "quillmesh: %s\n", EscapeControlCharacters(progress.note).c_str());
    std::fflush(stderr);
    DropPicture(Pictures, Change.index);
    if (Change.index < PictureIndex) --PictureIndex;
    if (Upload.Busy() && Change.index < UploadIndex) --UploadIndex;
    if (Change.backwards) Change.index += Pictures.pictures.size() - 1;
    Change.index %= Pictures.pictures.size();
    UpdateCaption();
  }
}

void Tform1::AskForChange() {
  ViewerSettings wanted = Settings;
  wanted.blinkmode = Change.blinkmode;
  const std::shared_ptr<const PictureRecipe> recipe = RecipeOf(wanted);
  const std::size_t index = Change.index, count = Pictures.pictures.size();
  if (index == PictureIndex && ScreensRead) {
    Prefetch->PrepareShown(Pictures, index, Screens, PictureCanvas, recipe, true);
  } else if (Upload.Busy() && index == UploadIndex) {
    Prefetch->PrepareShown(Pictures, index, UploadPicture.screens, UploadPicture.canvas, recipe, true);
  } else {
    // With its neighbours after it, for the next key of a run.
    std::vector<std::size_t> indices{index};
    for (const std::size_t beside : {(index + 1) % count, (index + count - 1) % count})
      if (std::find(indices.begin(), indices.end(), beside) == indices.end()) indices.push_back(beside);
    Prefetch->Prepare(Pictures, indices, recipe);
  }
}

void Tform1::ShowPrepared(std::size_t index, const PicturePair& picture, const PreparedPictures* prepared,
                          bool rebuilds) {
  if (rebuilds) {
    // The picture shown stays, and so does the place of its alternation.
    RebuildPictures(prepared);
    UpdateCaption();
    PrepareNeighbours();
    return;
  }
  PictureIndex = index;
  PictureTitle = picture.title;
  ShowScreens(picture.screens, picture.canvas, prepared);
  UpdateCaption();
  PrepareNeighbours();
}

void Tform1::StepUpload() {
  StepChange();
  if (Upload.Busy() && Upload.Step(kUploadBytesPerRefresh)) FinishUpload();
}

void Tform1::FinishUpload() {
  if (!Upload.Busy()) return;
  std::shared_ptr<const PreparedPictures> prepared = std::move(UploadPrepared);
  const PicturePair picture = std::move(UploadPicture);
  Settings.blinkmode = UploadBlinkmode;
  ShowPrepared(UploadIndex, picture, prepared.get(), UploadRebuilds);
  if (Prefetch) Prefetch->Retire(std::move(prepared));
}

void Tform1::DropUpload() {
  // The copy lets go of the pictures first, so that the last hold on them is the reading thread's.
  Upload.Drop();
  if (Prefetch) Prefetch->Retire(std::move(UploadPrepared));
  UploadPrepared.reset();
}

void Tform1::DropChanges() {
  CancelChange();
  DropUpload();
}

void Tform1::PrepareNeighbours() {
  const std::size_t count = Pictures.pictures.size();
  if (count < 2 || Pictures.sources.empty()) return;
  // The first change then finds its textures in memory, as every later one finds the ones let go.
  Upload.Reserve(Objects, kUploadBytesPerRefresh);
  if (!Prefetch) Prefetch = std::make_unique<PicturePrefetch>();
  // A change still waiting has the thread to itself.
  if (Change.waiting) {
    AskForChange();
    return;
  }
  Prefetch->Prepare(Pictures, {(PictureIndex + 1) % count, (PictureIndex + count - 1) % count}, RecipeOf(Settings));
  // And the picture shown by the line mixing L steps to next.
  ViewerSettings next = Settings;
  next.blinkmode = NextMode(Settings.blinkmode);
  if (ScreensRead) Prefetch->PrepareShown(Pictures, PictureIndex, Screens, PictureCanvas, RecipeOf(next));
}

namespace {

// The picture's name without the folders of its files, which a caption has no room for:
// "art/disk.trd:PIC.C + art/b.scr" reads "disk.trd:PIC.C + b.scr"; a container's own entry
// names (after the colon) keep their folders.
std::string CaptionName(const std::string& name) {
  std::string shown;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = name.find(" + ", start);
    const std::string part = name.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    const std::size_t folder = part.rfind('/', part.find(':'));
    shown += folder == std::string::npos ? part : part.substr(folder + 1);
    if (plus == std::string::npos) return shown;
    shown += " + ";
    start = plus + 3;
  }
}

}  // namespace

std::string Tform1::PictureCaption() const {
  if (Pictures.pictures.empty()) return "";
  // A title the file carries (a .bsp's title and author) follows the name.
  const std::string title = PictureTitle.empty() ? "" : " " + PictureTitle;
  return "  " + CaptionName(Pictures.pictures[PictureIndex].name) + title + " " + std::to_string(PictureIndex + 1) + "/" +
         std::to_string(Pictures.pictures.size());
}
