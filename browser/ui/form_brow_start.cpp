// Start, hand-over from a second start, and the settings kept at close.
#include <QComboBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTimer>
#include <sys/stat.h>

#include <algorithm>

#include "browser/core/browser_settings.h"
#include "browser/core/folder_scan.h"
#include "browser/core/texts.h"
#include "browser/ui/form_brow.h"
#include "common/qt/big5_text.h"
#include "platform/folders.h"
#include "platform/handover.h"

namespace pictavo {

namespace {

// The hand-over message of a second start (the number of WM_COPYDATA).
constexpr std::uint32_t browser_handover = 0x4A;

bool is_existing_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A device, a pipe or a socket: there, but no file a picture is read from.
bool is_special_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string program_folder() {
  std::string folder = platform::program_folder().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

void TFormBrow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The start's work runs once, when the window first shows; later
  // activations (switching back to the window) leave it as the user left it.
  if (activation_pending_) {
    activation_pending_ = false;
    QTimer::singleShot(0, this, &TFormBrow::FormActivate);
  }
}

void TFormBrow::FormActivate() {
  ++activation_count_;
  const auto show_last_folder = [this] {
    ViewerOnly = false;
    PageControl1->setCurrentWidget(TabSheet1);
    std::string last = read_last_dir();
    while (last.size() > 1 && last.back() == '/') last.pop_back();
    if (!SelectFolder(last)) SelectFolder(program_folder());
  };
  if (ArgCount == 0) {
    show_last_folder();
  } else {
    RightMode = ArgCount > 1;
    // A bare name is looked for in the program's folder; the program itself
    // makes its arguments absolute before they get here.
    const std::string path = ArgText.find('/') == std::string::npos && !ArgText.empty()
                                 ? platform::program_file(ArgText).string()
                                 : ArgText;
    if (!ArgText.empty() && is_existing_file(path)) {
      showViewerPage();
      ViewerOnly = true;
      ComboBox2->setCurrentIndex(0);
      CurrentPicture = path;
      ComboBox2Change();
      // A file of a type the filter does not list (.png, .txt) is not
      // shown; the viewer would show another picture of its folder, or
      // none, without a word.
      if (!same_path(CurrentPicture, path))
        prompts_.inform(texts::not_listed + shown_file_name(path) + "\n" +
                            QString::fromUtf8(filter_entries()[0].caption),
                        texts::title);
    } else if (!ArgText.empty() && is_special_file(path)) {
      // /dev/zero would show an empty viewer without a word.
      show_last_folder();
      prompts_.inform(texts::not_a_file + shown_file_name(path) + "\n" + texts::name_picture_or_folder, texts::title);
    } else {
      ViewerOnly = false;
      PageControl1->setCurrentWidget(TabSheet1);
      // A name that is nowhere is not called a folder: it may well have
      // been meant as a picture.
      if (!SelectFolder(ArgText))
        prompts_.inform((exists(ArgText) ? texts::cannot_select : texts::not_found) +
                            shown_file_name(ArgText),
                        texts::title);
    }
  }
  // The first start's place was set before the window showed; a
  // hand-over applies the place of its own mode.
  if (activation_count_ > 1) applyGeometry();
}

// The stored place of the mode, or the mode's default, within the work
// area. Left and top place the window's frame, width and height its
// inside, as FormClose stores them.
void TFormBrow::applyGeometry() {
  std::optional<WindowGeometry> g = read_geometry(RightMode);
  if (!g) {
    // The screen less the desktop's panels.
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    g = default_geometry(RightMode, area.width(), area.height());
    g->left += area.x();
    g->top += area.y();
  }
  if (isMaximized()) showNormal();
  move(g->left, g->top);
  resize(g->width, g->height);
  fitToWorkArea();
}

// The whole frame within the screen's work area: a size kept from a larger
// screen, or the screen's own size, would put the title bar or the status
// bar (the picture's name and its place in the folder) out of sight.
void TFormBrow::fitToWorkArea() {
  const QScreen* s = screen();
  if (!s || isMaximized() || isFullScreen() || isMinimized()) return;
  const QRect area = s->availableGeometry();
  const QRect frame = frameGeometry();
  // Before the window shows it has no frame yet (the first exposure fits
  // it again, framed).
  const QSize decorations = frame.size() - size();
  const QSize inside(std::min(width(), area.width() - decorations.width()),
                     std::min(height(), area.height() - decorations.height()));
  if (inside != size()) resize(inside);
  const QSize outer = inside + decorations;
  const int left = std::clamp(frame.x(), area.x(), std::max(area.x(), area.x() + area.width() - outer.width()));
  const int top = std::clamp(frame.y(), area.y(), std::max(area.y(), area.y() + area.height() - outer.height()));
  if (QPoint(left, top) != frame.topLeft()) move(left, top);
}

void TFormBrow::WMCopyData(int count, const std::string& text) {
  ArgCount = count;
  ArgText = count > 0 ? text : std::string();
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  FormActivate();
  ScrollBox1Resize();
}

void TFormBrow::initHandover() {
  handover_notifier_ = new QSocketNotifier(handover_->fd(), QSocketNotifier::Read, this);
  connect(handover_notifier_, &QSocketNotifier::activated, this, &TFormBrow::receiveHandover);
}

void TFormBrow::receiveHandover() {
  // The second start is answered at once and the hand-over acted on
  // afterwards, so a message box it may lead to never keeps that start
  // waiting.
  handover_->handle_one([this](const platform::HandoverMessage& m) -> std::int32_t {
    if (m.number != browser_handover) return 0;
    const int count = m.lparam;
    std::string text = m.payload.substr(0, m.payload.find('\0'));
    QTimer::singleShot(0, this, [this, count, text] { WMCopyData(count, text); });
    return 1;
  });
}

void TFormBrow::FormClose() {
  const WindowGeometry now{x(), y(), width(), height()};
  if (RightMode) {
    if (viewerShown()) write_geometry(true, now);
  } else {
    write_geometry(false, now);
  }
  const std::string folder = folder_of(CurrentPicture);
  if (!folder.empty()) write_last_dir(folder == "/" ? folder : folder + "/");
}

}  // namespace pictavo
