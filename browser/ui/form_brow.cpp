/*
 * Builds the browser window and runs the reading of a folder as a small state machine. A folder
 * chosen in the tree or through SelectFolder reaches SystemTreeView1Change, which scans it into
 * PictureList and starts loader_; the results come back through AddThumbnail, and the end of the
 * run through ReadThumbnailsDone. readState is shared by all of these: a cancel, a new folder or a
 * close during a read only records the wish and stops the loader, and ReadThumbnailsDone acts on
 * it. Code that starts a read must therefore find the state Idle.
 */
#include "browser/ui/form_brow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <sys/stat.h>

#include "browser/core/browser_settings.h"
#include "browser/core/folder_scan.h"
#include "browser/core/texts.h"
#include "browser/core/thumbnail.h"
#include "common/qt/big5_text.h"

namespace pictavo {

namespace {

// A name as the desktop's file model has it (for finding it in the tree).
QString as_text(const std::string& native) { return QFile::decodeName(QByteArray::fromStdString(native)); }

// A name as the user reads it: one in Big5 bytes is shown as Big5.
QString shown(const std::string& native) { return shown_file_name(native); }

// Limits the lines of the folder's failure message: with 25 failures, 20 are named and the last
// line counts the other 5.
constexpr int failures_listed = 20;

}  // namespace

// The members ThumbWidth and ThumbHeight hide the constants of the same name, so the initialisers
// name the namespace. The prompts set here are defaults that setPrompts can replace before the
// window shows.
TFormBrow::TFormBrow(std::vector<std::string> args, platform::HandoverServer* handover, QWidget* parent)
    : QMainWindow(parent), ThumbWidth(pictavo::ThumbWidth), ThumbHeight(pictavo::ThumbHeight), handover_(handover) {
  setWindowTitle(texts::title);
  ThumbCell = QImage(ThumbWidth, ThumbHeight, QImage::Format_RGB32);
  ThumbCell.fill(palette().color(QPalette::Button));
  prompts_.inform = [this](const QString& text, const QString& caption) {
    QMessageBox::information(this, caption, text);
  };
  // No is the default button, so pressing Enter at once does not confirm.
  prompts_.ask = [this](const QString& text, const QString& caption) {
    return QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
  };

  PageControl1 = new QStackedWidget(this);
  setCentralWidget(PageControl1);
  buildBrowserPage();
  buildViewerPage();
  buildStatusBar();

  loader_ = new ThumbnailLoader(this);
  connect(loader_, &ThumbnailLoader::thumbnailReady, this, &TFormBrow::AddThumbnail);
  connect(loader_, &ThumbnailLoader::finished, this, &TFormBrow::ReadThumbnailsDone);

  open_settings();
  // Installed on the application, the filter sees the events of every widget and not only the
  // window's own.
  qApp->installEventFilter(this);
  ArgCount = static_cast<int>(args.size());
  ArgText = args.empty() ? std::string() : args.front();
  if (handover_) initHandover();

  // The window's place is set before it first shows, so the window
  // manager places the frame, title bar included, where it is asked to;
  // moved once shown, the window would be placed by its inside instead,
  // and its title bar could end above the screen.
  RightMode = ArgCount > 1;
  applyGeometry();
}

// The filter comes off before the members and child widgets go, so events sent during the teardown
// no longer pass through this window.
TFormBrow::~TFormBrow() { qApp->removeEventFilter(this); }

void TFormBrow::buildBrowserPage() {
  TabSheet1 = new QWidget;
  auto* row = new QHBoxLayout(TabSheet1);

  auto* left = new QVBoxLayout;
  ComboBox1 = new QComboBox;
  // The position in the box is handed to scan_folder as the filter, so the entries must stay in
  // the order of filter_entries().
  for (const auto& entry : filter_entries()) ComboBox1->addItem(QString::fromUtf8(entry.caption));
  ComboBox1->setCurrentIndex(0);
  ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboBox1->setMinimumContentsLength(16);
  // activated comes only from the user's choice, so setting the index in code starts no read;
  // choosing the same entry again does.
  connect(ComboBox1, &QComboBox::activated, this, &TFormBrow::ComboBox1Change);
  left->addWidget(ComboBox1);

  treeModel = new QFileSystemModel(this);
  treeModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  treeModel->setRootPath(QStringLiteral("/"));
  SystemTreeView1 = new QTreeView;
  SystemTreeView1->setModel(treeModel);
  for (int c = 1; c < treeModel->columnCount(); ++c) SystemTreeView1->hideColumn(c);
  SystemTreeView1->header()->hide();
  connect(SystemTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    // Must come before the change is handled, because treeFolder() prefers this path to the tree's
    // current row.
    folder_outside_tree_.clear();  // a folder of the tree is chosen now
    SystemTreeView1Change();
  });
  connect(treeModel, &QFileSystemModel::directoryLoaded, this, &TFormBrow::followCurrentFolder);
  // Queued, so that the view has taken in the new rows or their new order before its row positions
  // are asked for.
  connect(treeModel, &QAbstractItemModel::rowsInserted, this, &TFormBrow::followCurrentFolder, Qt::QueuedConnection);
  connect(treeModel, &QAbstractItemModel::layoutChanged, this, &TFormBrow::followCurrentFolder, Qt::QueuedConnection);
  // actionTriggered comes only from the user's own scrolling (bar, keys,
  // wheel), never from scrollTo.
  connect(SystemTreeView1->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this] { following_current_folder_ = false; });
  left->addWidget(SystemTreeView1, 1);

  Panel2 = new QWidget;
  Panel2->setFixedSize(189, 160);
  Image1 = new QLabel(Panel2);
  Image1->setScaledContents(true);
  left->addWidget(Panel2);
  row->addLayout(left);

  auto* right = new QVBoxLayout;
  auto* path_row = new QHBoxLayout;
  path_row->addWidget(new QLabel(texts::path_label));
  Edit1 = new QLineEdit;
  Edit1->setReadOnly(true);
  path_row->addWidget(Edit1, 1);
  right->addLayout(path_row);

  Panel4 = new QWidget;
  auto* list_box = new QVBoxLayout(Panel4);
  list_box->setContentsMargins(0, 0, 0, 0);
  ListView1 = new QListWidget;
  ListView1->setViewMode(QListView::IconMode);
  ListView1->setIconSize(QSize(ThumbWidth, ThumbHeight));
  ListView1->setResizeMode(QListView::Adjust);
  ListView1->setMovement(QListView::Static);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // One size for all items and layout in batches of 200 let the window handle events while a large
  // folder is laid out.
  ListView1->setUniformItemSizes(true);
  ListView1->setLayoutMode(QListView::Batched);
  ListView1->setBatchSize(200);
  connect(ListView1, &QListWidget::currentItemChanged, this, &TFormBrow::ListView1Change);
  connect(ListView1, &QListWidget::itemDoubleClicked, this, &TFormBrow::ListView1DblClick);
  list_box->addWidget(ListView1);

  // A child of Panel4 but in no layout, so it floats over the list; ClearThumbnails places and
  // raises it.
  PanelRead = new QFrame(Panel4);
  PanelRead->setFrameShape(QFrame::Panel);
  PanelRead->setAutoFillBackground(true);
  PanelRead->resize(380, 96);
  auto* read_box = new QVBoxLayout(PanelRead);
  lbRead = new QLabel;
  pgbarRead = new QProgressBar;
  btnReadCancel = new QPushButton(texts::cancel_button);
  connect(btnReadCancel, &QPushButton::clicked, this, &TFormBrow::btnReadCancelClick);
  read_box->addWidget(lbRead);
  read_box->addWidget(pgbarRead);
  read_box->addWidget(btnReadCancel, 0, Qt::AlignHCenter);
  PanelRead->hide();
  right->addWidget(Panel4, 1);
  row->addLayout(right, 1);

  PageControl1->addWidget(TabSheet1);
}

// The progress bar takes the place of panel 1, so status_panels_[1] stays null; setStatus and
// statusText accept only 0 and 2 for that reason.
void TFormBrow::buildStatusBar() {
  status_panels_[0] = new QLabel;
  status_panels_[0]->setFixedWidth(168);
  ProgressBar1 = new QProgressBar;
  ProgressBar1->setFixedWidth(200);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  status_panels_[2] = new QLabel;
  statusBar()->addWidget(status_panels_[0]);
  statusBar()->addWidget(ProgressBar1);
  statusBar()->addWidget(status_panels_[2], 1);
}

void TFormBrow::setStatus(int panel, const QString& text) {
  if (panel == 0 || panel == 2) status_panels_[panel]->setText(text);
}

QString TFormBrow::statusText(int panel) const {
  return panel == 0 || panel == 2 ? status_panels_[panel]->text() : QString();
}

bool TFormBrow::viewerShown() const { return PageControl1->currentWidget() == TabSheet2; }

// Gives the folder in its native bytes, without trailing slashes except for the root, which stays
// "/". Empty means that nothing is chosen, which hasFolder() relies on.
std::string TFormBrow::treeFolder() const {
  if (!folder_outside_tree_.empty()) return folder_outside_tree_;
  const QModelIndex current = SystemTreeView1->currentIndex();
  if (!current.isValid()) return {};
  std::string folder = QFile::encodeName(treeModel->filePath(current)).toStdString();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// stat follows links, so a link to a folder is accepted. Depending on whether the tree can show
// the folder, the read is started directly or by the tree's currentChanged signal; either way it
// starts once.
bool TFormBrow::SelectFolder(const std::string& folder) {
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const QFileInfo info(as_text(folder));
  // The tree's model holds names as text: bytes that are no text in this
  // locale (a Big5 name) come back as other bytes, and the model lists no
  // such folder, nor a hidden one.
  const bool in_tree_text = QFile::encodeName(as_text(folder)).toStdString() == folder;
  const QModelIndex index = in_tree_text ? treeModel->index(info.absoluteFilePath()) : QModelIndex();
  if (!index.isValid()) {
    std::string own = folder;
    while (own.size() > 1 && own.back() == '/') own.pop_back();
    {
      // Clearing the selection would emit currentChanged, whose handler empties
      // folder_outside_tree_ and starts a change of its own.
      const QSignalBlocker quiet(SystemTreeView1->selectionModel());
      SystemTreeView1->selectionModel()->clear();
    }
    // Set before SystemTreeView1Change(), which asks treeFolder() for the folder to scan.
    folder_outside_tree_ = own;
    following_current_folder_ = false;
    SystemTreeView1Change();
    return true;
  }
  folder_outside_tree_.clear();
  // Setting the current index to the one it already has emits no currentChanged, so that case
  // needs the direct call.
  if (index == SystemTreeView1->currentIndex())
    SystemTreeView1Change();  // the same folder again: read it afresh
  else
    SystemTreeView1->setCurrentIndex(index);
  SystemTreeView1->scrollTo(index, QAbstractItemView::PositionAtCenter);
  following_current_folder_ = true;
  return true;
}

void TFormBrow::followCurrentFolder() {
  const QModelIndex current = SystemTreeView1->currentIndex();
  if (!following_current_folder_ || !current.isValid()) return;
  const QRect item = SystemTreeView1->visualRect(current);
  // contains() asks for the whole row, so a row cut off at the edge is scrolled to as well.
  if (item.isValid() && SystemTreeView1->viewport()->rect().contains(item)) return;  // still in view
  SystemTreeView1->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

// The state is stored before the loader is stopped, so ReadThumbnailsDone finds the request
// whenever finished arrives. Reading and Idle ask for no stop.
void TFormBrow::setReadState(ReadState state) {
  readState = state;
  if (state != ReadState::Reading && state != ReadState::Idle) loader_->stop();
}

void TFormBrow::SystemTreeView1Change() {
  if (readState != ReadState::Idle) {
    // The read loop starts over on the new folder when it ends; a close
    // already asked for goes first.
    if (readState != ReadState::CloseAsked) setReadState(ReadState::RestartAsked);
    return;
  }
  const std::string folder = treeFolder();
  if (folder.empty()) return;
  Edit1->setText(shown(folder));
  // Has to come before PictureList is filled below, because it empties that list too.
  ClearThumbnails();
  unreadable_.clear();
  ScanResult scan = scan_folder(folder, ComboBox1->currentIndex());
  PictureList = std::move(scan.paths);
  // A folder that cannot be listed still goes through an ordinary read; the note is added to the
  // file count at its end.
  scan_note_ = scan.listed ? QString() : QStringLiteral(" (%1)").arg(texts::cannot_list);
  ReadThumbnails();
}

// Also called by ReadThumbnailsDone to start over, when the folder and the filter are taken afresh
// from the controls. Without a folder there is nothing to scan.
void TFormBrow::ComboBox1Change() {
  if (!hasFolder()) return;
  SystemTreeView1Change();
}

void TFormBrow::ClearThumbnails() {
  ListView1->clear();
  PictureList.clear();
  // Centred across Panel4, but never left of its edge: with PanelRead 380 wide, a Panel4 of 1000
  // gives 310, and one of 300 gives -40, taken as 0.
  PanelRead->move(std::max(0, (Panel4->width() - PanelRead->width()) / 2), 40);
  PanelRead->show();
  PanelRead->raise();
  Image1->clear();
  setStatus(2, QString());
}

void TFormBrow::ReadThumbnails() {
  PanelRead->show();
  // Kept apart from PictureList, which loses its unreadable files at the end of the read, while
  // the progress and the final count need the number at the start.
  reading_count_ = PictureList.size();
  pgbarRead->setRange(0, static_cast<int>(reading_count_));
  pgbarRead->setValue(0);
  read_failures_.clear();
  // Must be set before the loader starts, because AddThumbnail drops results in any other state.
  // An empty list also ends through finished, which brings the state back to Idle.
  readState = ReadState::Reading;
  loader_->start(PictureList, palette().color(QPalette::Button), reader_threads_);
}

void TFormBrow::AddThumbnail(const ThumbnailResult& result) {
  // Once a cancel, a restart or a close is asked for, results still arriving are dropped, so the
  // list no longer grows.
  if (readState != ReadState::Reading) return;
  if (result.cell.isNull()) {
    read_failures_.emplace_back(result.path, result.error);
  } else {
    ThumbCell = result.cell;
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(ThumbCell)), shown(file_name_of(result.path)));
    // The label is text made for reading and may not turn back into the file's name, so the item
    // carries the path in its native bytes.
    item->setData(Qt::UserRole, QByteArray::fromStdString(result.path));
    ListView1->addItem(item);
  }
  setStatus(2, shown(result.path));
  // The index counts from 0 and broken files count too, so the third of 40 files shows as (3/40)
  // even if the second failed.
  lbRead->setText(QStringLiteral("%1(%2/%3)").arg(shown(result.path)).arg(result.index + 1).arg(reading_count_));
  pgbarRead->setValue(result.index + 1);
}

void TFormBrow::ReadThumbnailsDone() {
  const ReadState was = readState;
  // Idle must be set before acting on the old state: closeEvent refuses a close in any other
  // state, and SystemTreeView1Change would merely ask for another restart. CancelAsked has no
  // branch of its own and ends like a complete read.
  readState = ReadState::Idle;
  if (was == ReadState::CloseAsked) {
    emit readFinished();
    close();
    return;
  }
  if (was == ReadState::RestartAsked) {
    emit readFinished();
    ComboBox1Change();
    return;
  }
  PanelRead->hide();
  // A file that could not be read is no picture the window can show: it
  // is neither counted nor stepped onto in the viewer.
  for (const auto& failed : read_failures_) {
    std::erase(PictureList, failed.first);
    unreadable_.insert(failed.first);
  }
  // With 40 files of which 8 failed, 32 are counted.
  setStatus(2, texts::file_count(static_cast<qsizetype>(reading_count_ - read_failures_.size())) + scan_note_);
  // Sent before any message, since a message box returns only when the user closes it.
  emit readFinished();
  if (read_failures_.empty()) return;
  // One message for the whole folder rather than one box per file, so a
  // folder full of broken files does not hold the window.
  if (read_failures_.size() == 1) {
    // A single failure is told with its reason as the text and the file's name as the caption;
    // several share one list.
    const auto& [path, error] = read_failures_.front();
    prompts_.inform(texts::error_text(error), shown(path));
    return;
  }
  QString text = texts::format_error;
  for (std::size_t i = 0; i < read_failures_.size() && i < failures_listed; ++i)
    text += QStringLiteral("\n%1: %2").arg(shown(read_failures_[i].first), texts::error_text(read_failures_[i].second));
  if (read_failures_.size() > failures_listed)
    text += QStringLiteral("\n") + texts::more_failures.arg(read_failures_.size() - failures_listed);
  read_failures_.clear();
  prompts_.inform(text, texts::format_error);
}

// Cancelling keeps the thumbnails already in the list, because the loader is only stopped and
// ReadThumbnailsDone then hides the panel.
void TFormBrow::btnReadCancelClick() {
  // The loop may have ended while the question was open; then there is
  // nothing left to cancel.
  if (prompts_.ask(texts::cancel_question, texts::ask_caption) && readState == ReadState::Reading)
    setReadState(ReadState::CancelAsked);
}

void TFormBrow::ListView1Change() {
  if (!hasFolder()) return;
  QListWidgetItem* item = ListView1->currentItem();
  if (!item) {
    setStatus(0, QString());
    return;
  }
  setStatus(0, item->text());
  CurrentPicture = item->data(Qt::UserRole).toByteArray().toStdString();
  // Emptied before reading, so a picture that fails leaves no preview of the one chosen before.
  Image1->clear();
  PictureResult picture = read_picture(CurrentPicture, fit_preview);
  if (!picture.ok()) {
    prompts_.inform(texts::error_text(picture.error), shown(CurrentPicture));
    return;
  }
  LoadedPicture = std::move(picture.image);
  Image1->setPixmap(QPixmap::fromImage(LoadedPicture));
  FitPreview();
}

// Image1 scales its contents, so its geometry alone sets the size shown. A picture of 400 x 300
// fits as 180 x 135, and in the 189 x 160 panel its corner lands at (4, 12).
void TFormBrow::FitPreview() {
  const QSize size = fit_preview(LoadedPicture.size());
  Image1->setGeometry((Panel2->width() - size.width()) / 2, (Panel2->height() - size.height()) / 2, size.width(),
                      size.height());
}

void TFormBrow::closeEvent(QCloseEvent* event) {
  // FormCloseQuery: while reading, the loop closes the window once it stops.
  if (readState != ReadState::Idle) {
    // Replaces a cancel or restart already asked for, and SystemTreeView1Change leaves CloseAsked
    // alone, so a close wins in either order.
    setReadState(ReadState::CloseAsked);
    event->ignore();
    return;
  }
  // Reached only when Idle, either at once or through the close() that ReadThumbnailsDone makes
  // after the loader has stopped.
  FormClose();
  event->accept();
}

}  // namespace pictavo
