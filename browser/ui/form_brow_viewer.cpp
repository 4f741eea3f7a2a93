// The viewer page: one picture at its own size, previous and next within
// its folder, keys and panning.
#include <QComboBox>
#include <QFile>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "browser/core/folder_scan.h"
#include "browser/core/texts.h"
#include "browser/ui/form_brow.h"
#include "common/qt/big5_text.h"
#include "platform/regular_file.h"

namespace pictavo {

namespace {

QString shown(const std::string& native) { return shown_file_name(native); }

// The file opened by its own bytes (a Big5 name does not survive a
// QString), never blocking on what is not a plain file; null when it cannot.
std::unique_ptr<QFile> open_file(const std::string& path) {
  std::string error;
  const int fd = platform::open_regular_file(path, error);
  if (fd < 0) return nullptr;
  auto file = std::make_unique<QFile>();
  // The QFile takes over the descriptor only when open succeeds; after a failure it is still ours
  // and has to be closed by hand.
  if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return nullptr;
  }
  return file;
}

// What the file holds, by its first bytes, as the reader decides.
bool is_gif(QFile& file) { return file.peek(4) == "GIF8"; }

}  // namespace

// The page has no parent until the last line hands it to PageControl1, which then owns it and the
// widgets laid out in it. ComboBox2 lists filter_entries() in order, because its index is passed
// to scan_folder as the filter.
void TFormBrow::buildViewerPage() {
  TabSheet2 = new QWidget;
  auto* column = new QVBoxLayout(TabSheet2);
  auto* top = new QHBoxLayout;
  btnBrow = new QPushButton(texts::browse_button);
  btnPrevPic = new QPushButton(texts::previous_button);
  btnNextPic = new QPushButton(texts::next_button);
  for (QPushButton* b : {btnBrow, btnPrevPic, btnNextPic}) {
    b->setFocusPolicy(Qt::NoFocus);
    top->addWidget(b);
  }
  connect(btnBrow, &QPushButton::clicked, this, &TFormBrow::btnBrowClick);
  connect(btnPrevPic, &QPushButton::clicked, this, &TFormBrow::btnPrevPicClick);
  connect(btnNextPic, &QPushButton::clicked, this, &TFormBrow::btnNextPicClick);
  top->addWidget(new QLabel(texts::type_label));
  ComboBox2 = new QComboBox;
  for (const auto& entry : filter_entries()) ComboBox2->addItem(QString::fromUtf8(entry.caption));
  ComboBox2->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboBox2->setMinimumContentsLength(16);
  // activated comes only from a choice by the user, not from setCurrentIndex. FormActivate
  // therefore calls ComboBox2Change itself, and ListView1KeyUp can set the index without a new
  // scan.
  connect(ComboBox2, &QComboBox::activated, this, &TFormBrow::ComboBox2Change);
  top->addWidget(ComboBox2);
  top->addStretch(1);
  column->addLayout(top);

  ScrollBox1 = new QScrollArea;
  ScrollBox1->setAlignment(Qt::AlignCenter);
  ScrollBox1->setWidgetResizable(false);
  ImageShow = new QLabel;
  ImageShow->setCursor(Qt::OpenHandCursor);
  ImageShow->installEventFilter(this);
  ScrollBox1->setWidget(ImageShow);
  ScrollBox1->installEventFilter(this);
  column->addWidget(ScrollBox1, 1);

  PageControl1->addWidget(TabSheet2);
}

void TFormBrow::showViewerPage() {
  PageControl1->setCurrentWidget(TabSheet2);
  // The keys of the viewer go to the picture, not to the hidden thumbnails.
  ScrollBox1->setFocus(Qt::OtherFocusReason);
}

// Expects PictureIndex to point into a list that is not empty. With 3 pictures, index 0 turns off
// previous and index 2 turns off next (2 + 1 == 3); a single picture turns off both.
void TFormBrow::enableViewerButtons() {
  const int count = static_cast<int>(PictureList.size());
  btnPrevPic->setEnabled(PictureIndex != 0 && count > 1);
  btnNextPic->setEnabled(PictureIndex + 1 != count);
}

// position is the place counted from 1, already as text: "b.jpg" at "2" of 5 gives "b.jpg(2/5)".
// An empty path clears the viewer, which is how ComboBox2Change shows a folder without matches.
void TFormBrow::ShowPicture(const std::string& path, const QString& position) {
  const QString name = shown(file_name_of(path));
  setStatus(0, position.isEmpty() ? name
                                  : QStringLiteral("%1(%2/%3)").arg(name, position).arg(PictureList.size()));
  // The label lets go of the movie before it is deleted; the QFile it reads is its child and goes
  // with it. This comes before the early returns, so no old animation plays on in place of an
  // empty or failed picture.
  if (ImageMovie) {
    ImageShow->setMovie(nullptr);
    delete ImageMovie;
    ImageMovie = nullptr;
  }
  if (path.empty()) {
    ImageShow->clear();
    ImageShow->resize(0, 0);
    return;
  }
  PictureResult picture = read_picture(path);
  if (!picture.ok()) {
    ImageShow->clear();
    ImageShow->resize(0, 0);
    prompts_.inform(texts::error_text(picture.error), shown(path));
    return;
  }
  LoadedPicture = std::move(picture.image);
  ImageShow->setPixmap(QPixmap::fromImage(LoadedPicture));
  ImageShow->resize(LoadedPicture.size());
  // A GIF of several frames plays; its first frame, read above, gave the size.
  std::unique_ptr<QFile> file = picture.reduction == 1 ? open_file(path) : nullptr;
  // A reduced picture gets no file here: the movie's frames would come at full size in a label
  // sized for the reduced image. is_gif only peeks, so the movie still reads from the first byte.
  if (file && is_gif(*file)) {
    auto* movie = new QMovie(file.get(), QByteArray("gif"), this);
    file.release()->setParent(movie);  // the movie reads it as long as it plays
    if (movie->isValid() && movie->frameCount() > 1) {
      ImageMovie = movie;
      ImageShow->setMovie(ImageMovie);
      ImageMovie->start();
    } else {
      delete movie;
    }
  }
  if (picture.reduction > 1) setStatus(0, statusText(0) + texts::reduced(picture.reduction));
  if (RightMode) {
    if (const QScreen* s = screen()) {
      const QRect area = s->availableGeometry();
      // Keeps the window against the right edge of the work area: an area from 0 of width 1920 and
      // a frame 600 wide give x = 1320. move() places the frame, so the frame's width counts, not
      // the inside's.
      move(area.x() + area.width() - frameGeometry().width(), y());
      fitToWorkArea();
    }
  }
}

// Scans the current picture's folder again under the viewer's filter and shows the picture, or the
// first of the list when it is not there. CurrentPicture changes in that second case, and
// FormActivate compares it afterwards to tell the user that the file is not listed.
void TFormBrow::ComboBox2Change() {
  const std::string folder = folder_of(CurrentPicture);
  PictureList = scan_folder(folder.empty() ? std::string("/") : folder, ComboBox2->currentIndex()).paths;
  std::erase_if(PictureList, [this](const std::string& p) { return unreadable_.count(p) > 0; });
  if (!PictureList.empty()) {
    // The picture's own name first: names that differ only in case are
    // different files here.
    auto at = std::find(PictureList.begin(), PictureList.end(), CurrentPicture);
    if (at == PictureList.end())
      at = std::find_if(PictureList.begin(), PictureList.end(),
                        [&](const std::string& p) { return same_path(p, CurrentPicture); });
    PictureIndex = at == PictureList.end() ? -1 : static_cast<int>(at - PictureList.begin());
    if (PictureIndex < 0) {
      CurrentPicture = PictureList.front();
      PictureIndex = 0;
    }
    enableViewerButtons();
    ShowPicture(CurrentPicture, QString::number(PictureIndex + 1));
  } else {
    // Set directly, because PictureIndex keeps its old value here: with index 2 and a count of 0,
    // enableViewerButtons would turn next on (3 != 0).
    btnPrevPic->setEnabled(false);
    btnNextPic->setEnabled(false);
    ShowPicture(std::string(), QStringLiteral("0"));
  }
  setStatus(2, texts::file_count(static_cast<qsizetype>(PictureList.size())));
}

void TFormBrow::btnPrevPicClick() {
  if (PictureIndex <= 0 || PictureIndex >= static_cast<int>(PictureList.size())) return;
  --PictureIndex;
  CurrentPicture = PictureList[static_cast<std::size_t>(PictureIndex)];
  enableViewerButtons();
  ShowPicture(CurrentPicture, QString::number(PictureIndex + 1));
}

void TFormBrow::btnNextPicClick() {
  if (PictureIndex < 0 || PictureIndex + 1 >= static_cast<int>(PictureList.size())) return;
  ++PictureIndex;
  CurrentPicture = PictureList[static_cast<std::size_t>(PictureIndex)];
  enableViewerButtons();
  ShowPicture(CurrentPicture, QString::number(PictureIndex + 1));
}

void TFormBrow::ListView1KeyUp(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  // Only a picture of the list can be viewed; without a selection Enter
  // does nothing (the position would be -1).
  const QListWidgetItem* item = ListView1->currentItem();
  if (!item) return;
  CurrentPicture = item->data(Qt::UserRole).toByteArray().toStdString();
  PictureIndex = -1;
  for (std::size_t i = 0; i < PictureList.size(); ++i)
    if (PictureList[i] == CurrentPicture) PictureIndex = static_cast<int>(i);
  if (PictureIndex < 0) return;
  showViewerPage();
  ComboBox2->setCurrentIndex(ComboBox1->currentIndex());
  enableViewerButtons();
  ShowPicture(CurrentPicture, QString::number(PictureIndex + 1));
  // btnBrowClick maximizes the window for the thumbnails; the viewer goes back to the normal size.
  if (isMaximized() || isMinimized()) showNormal();
}

void TFormBrow::ListView1DblClick() { ListView1KeyUp(Qt::Key_Return); }

void TFormBrow::btnBrowClick() {
  PageControl1->setCurrentWidget(TabSheet1);
  // The status bar names the picture chosen in the list again, not the
  // last one the viewer showed.
  const QListWidgetItem* chosen = ListView1->currentItem();
  setStatus(0, chosen ? chosen->text() : QString());
  // After a start with a picture the browse page may still stand in another folder or none, so the
  // picture's folder is selected now. Clearing ViewerOnly makes a later Escape come back here
  // instead of closing the window.
  if (ViewerOnly) {
    ComboBox1->setCurrentIndex(ComboBox2->currentIndex());
    SelectFolder(folder_of(CurrentPicture));
    ViewerOnly = false;
  } else if (ComboBox1->currentIndex() != ComboBox2->currentIndex()) {
    ComboBox1->setCurrentIndex(ComboBox2->currentIndex());
    ComboBox1Change();
  }
  showMaximized();
}

void TFormBrow::ScrollBox1Resize() {
  ScrollBox1->horizontalScrollBar()->setValue(0);
  ScrollBox1->verticalScrollBar()->setValue(0);
}

// Without a scroll bar the whole picture is in view and there is nothing to drag. in_box is in the
// viewport's coordinates: the label moves as it scrolls, so positions measured in it would shift
// during the drag.
void TFormBrow::ImageShowMouseDown(QPoint in_box) {
  if (!ScrollBox1->horizontalScrollBar()->isVisible() && !ScrollBox1->verticalScrollBar()->isVisible()) return;
  drag_anchor_ = in_box;
  drag_scroll_ = QPoint(ScrollBox1->horizontalScrollBar()->value(), ScrollBox1->verticalScrollBar()->value());
  dragging_ = true;
}

void TFormBrow::ScrollBox1MouseMove(QPoint in_box) {
  if (!dragging_) return;
  // Measured from the press, not from the last move: pressed at 300 with the bar at 100, a pointer
  // at 250 gives 100 + 300 - 250 = 150, so the picture follows the hand. The bar itself limits the
  // upper end.
  ScrollBox1->horizontalScrollBar()->setValue(std::max(0, drag_scroll_.x() + drag_anchor_.x() - in_box.x()));
  ScrollBox1->verticalScrollBar()->setValue(std::max(0, drag_scroll_.y() + drag_anchor_.y() - in_box.y()));
}

void TFormBrow::ScrollBox1MouseUp() { dragging_ = false; }

// Handles the viewer's keys for eventFilter, which passes only key presses and releases, so the
// cast holds. Presses scroll, releases change the picture or leave the page; true means that the
// key goes no further.
bool TFormBrow::HandleAppMessage(QEvent* event) {
  if (!viewerShown()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  QScrollBar* h = ScrollBox1->horizontalScrollBar();
  QScrollBar* v = ScrollBox1->verticalScrollBar();
  if (event->type() == QEvent::KeyPress) {
    switch (key->key()) {
      case Qt::Key_Left: h->setValue(h->value() - h->singleStep()); return true;
      case Qt::Key_Right: h->setValue(h->value() + h->singleStep()); return true;
      case Qt::Key_Up: v->setValue(v->value() - v->singleStep()); return true;
      case Qt::Key_Down: v->setValue(v->value() + v->singleStep()); return true;
      // Swallowed so the scroll area does not also scroll by a page before the release changes the
      // picture.
      case Qt::Key_PageUp:
      case Qt::Key_PageDown: return true;
      // Space steps on when it is let go; pressed, it must not also open
      // the filter list or press a button that has the focus.
      case Qt::Key_Space: return true;
      default: return false;
    }
  }
  // A held key sends repeated releases; skipping them lets one long press step one picture, not
  // run through the folder.
  if (key->isAutoRepeat()) return false;
  switch (key->key()) {
    case Qt::Key_Escape:
      if (ViewerOnly)
        close();
      else
        btnBrowClick();
      return true;
    case Qt::Key_Space:
    case Qt::Key_PageDown:
      if (btnNextPic->isEnabled()) btnNextPicClick();
      return true;
    case Qt::Key_PageUp:
      if (btnPrevPic->isEnabled()) btnPrevPicClick();
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: return true;
    default: return false;
  }
}

bool TFormBrow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* widget = qobject_cast<QWidget*>(watched);
      // Keys of other windows, such as a message box, are left alone.
      if (!widget || widget->window() != this) break;
      // The break matters: ListView1KeyUp may have opened the viewer, and the same release must
      // not then be handled as one of the viewer's keys.
      if (event->type() == QEvent::KeyRelease && watched == ListView1 && !viewerShown()) {
        ListView1KeyUp(static_cast<QKeyEvent*>(event)->key());
        break;
      }
      if (HandleAppMessage(event)) return true;
      break;
    }
    case QEvent::MouseButtonPress:
      if (watched == ImageShow && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        ImageShowMouseDown(ScrollBox1->viewport()->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
      break;
    case QEvent::MouseMove:
      if (watched == ImageShow)
        ScrollBox1MouseMove(ScrollBox1->viewport()->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
      break;
    case QEvent::MouseButtonRelease:
      if (watched == ImageShow) ScrollBox1MouseUp();
      break;
    case QEvent::Resize:
      if (watched == ScrollBox1) ScrollBox1Resize();
      break;
    case QEvent::Expose:
      // Clearing the flag keeps later exposures from moving a window the user has placed.
      if (fit_when_exposed_ && watched == windowHandle() && windowHandle()->isExposed()) {
        fit_when_exposed_ = false;
        fitToWorkArea();
        // The desktop may give the frame's size a moment after it shows.
        QTimer::singleShot(250, this, &TFormBrow::fitToWorkArea);
      }
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace pictavo
