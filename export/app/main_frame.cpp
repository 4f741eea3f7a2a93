#include "export/app/main_frame.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>
#include <QStatusBar>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <thread>

#include "export/app/dabrix_view.h"
#include "export/app/taiwan_face.h"
#include "export/app/work_panel.h"
#include "export/core/odbc_source.h"
#include "platform/profile.h"
#include "platform/qt/print_file.h"

namespace dabrix {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
constexpr const char* kIni = "dabrix.ini";
constexpr const char* kRecentSection = "Recent File List";
constexpr int kRecentCount = 4;
const QString kNoPrinter = QString::fromUtf8("沒有安裝印表機, 沒有列印。");
// A child window is never narrower than this, however few its columns: its
// title and buttons need the room.
constexpr int kNarrowestChild = 320;
// Long work shows its panel only once it has run this long: a quick query
// does not flash one.
constexpr int kWorkPanelDelayMs = 300;

// The wait cursor while the engine opens a source or runs its query: a
// large table is read to its end before the window can show it.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// A question or message during that work shows the ordinary cursor.
class AskingCursor {
 public:
  AskingCursor() : waiting_(QApplication::overrideCursor() != nullptr) {
    if (waiting_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~AskingCursor() {
    if (waiting_) QApplication::restoreOverrideCursor();
  }
  AskingCursor(const AskingCursor&) = delete;
  AskingCursor& operator=(const AskingCursor&) = delete;

 private:
  bool waiting_;
};
}  // namespace

CTableChooserDialog::CTableChooserDialog(const std::vector<std::string>& tables, QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)) {
  setWindowTitle(QString::fromUtf8("選擇表格"));
  // The list is sorted, without regard to case, as the names are offered.
  QStringList names;
  for (const auto& t : tables) names << qs(t);
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  list_->addItems(names);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QString::fromUtf8("確定"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(buttons);
}

CDataSourceDialog::CDataSourceDialog(const std::vector<std::string>& names, QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)) {
  setWindowTitle("Select Data Source");
  for (const auto& n : names) list_->addItem(qs(n));
  if (list_->count()) list_->setCurrentRow(0);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Data Source Name:", this));
  layout->addWidget(list_);
  layout->addWidget(buttons);
}

std::string CDataSourceDialog::chosen() const {
  auto* item = list_->currentItem();
  return item ? item->text().toStdString() : std::string();
}

std::string CTableChooserDialog::chosen() const {
  auto* item = list_->currentItem();
  return item ? item->text().toStdString() : std::string();
}

COptionsDialog::COptionsDialog(bool comma, bool field_name_line, QWidget* parent)
    : QDialog(parent), csv_(new QRadioButton("CSV", this)), field_names_(new QCheckBox("Include Field Name", this)) {
  setWindowTitle("Options");
  auto* tsv = new QRadioButton("TSV", this);
  (comma ? csv_ : tsv)->setChecked(true);
  field_names_->setChecked(field_name_line);
  auto* group = new QGroupBox("Seperator", this);
  auto* g = new QVBoxLayout(group);
  g->addWidget(csv_);
  g->addWidget(tsv);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(field_names_);
  layout->addWidget(buttons);
}

bool COptionsDialog::comma() const { return csv_->isChecked(); }
bool COptionsDialog::field_name_line() const { return field_names_->isChecked(); }

CChildFrame::CChildFrame(CMainFrame& frame, const DabrixSettings& settings)
    : frame_(frame), doc_(settings, *this), view_(new CDabrixView(doc_, *this, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->OnInitialUpdate();
}

void CChildFrame::ShowDaoError(const EngineError& error) {
  AskingCursor asking;
  QMessageBox::warning(&frame_, "Dabrix", qs(describe(error)));
}

void CChildFrame::ShowMessage(const std::string& text) {
  AskingCursor asking;
  QMessageBox::warning(&frame_, "Dabrix", qs(text));
}

std::optional<std::string> CChildFrame::ChooseTable(const std::vector<std::string>& tables) {
  AskingCursor asking;
  CTableChooserDialog chooser(tables, &frame_);
  if (chooser.exec() != QDialog::Accepted) return std::nullopt;
  return chooser.chosen();
}

std::optional<std::string> CChildFrame::ChooseDataSource(const std::vector<std::string>& names) {
  AskingCursor asking;
  CDataSourceDialog dialog(names, &frame_);
  if (dialog.exec() != QDialog::Accepted || dialog.chosen().empty()) return std::nullopt;
  return dialog.chosen();
}

void CChildFrame::ShowQueryInBar(const std::string& query) {
  frame_.set_bar_document(this);
  frame_.query_edit()->setText(qs(query));
}

void CChildFrame::ShowQueryOnFocus(const std::string& query) {
  // A query typed for this document and not yet run stays.
  if (frame_.bar_document() == this && frame_.query_edit()->isModified()) return;
  ShowQueryInBar(query);
}

void CChildFrame::RunLong(LongWork kind, const std::string& file, WorkProgress& progress,
                          const std::function<void()>& work) {
  frame_.RunLong(kind, file, progress, work);
}

bool CChildFrame::EngineBusy() const { return frame_.Busy(); }

void CChildFrame::closeEvent(QCloseEvent* event) {
  if (frame_.Busy()) {
    event->ignore();
    frame_.statusBar()->showMessage(QString::fromUtf8("查詢或匯出正在進行, 請先按「取消」停止它。"));
    return;
  }
  QWidget::closeEvent(event);
}

std::string CChildFrame::ReadQueryFromBar() { return frame_.query_edit()->text().toStdString(); }

CChildFrame::~CChildFrame() {
  for (const auto& view : more_views_)
    if (view) {
      view->Detach();
      if (auto* window = view->parentWidget()) window->deleteLater();
    }
}

void CChildFrame::AddView(CDabrixView* view) {
  more_views_.emplace_back(view);
  view->OnInitialUpdate();
}

void CChildFrame::RefreshViews() {
  view_->OnUpdate();
  for (const auto& view : more_views_)
    if (view) view->OnUpdate();
}

CMainFrame::CMainFrame(const DabrixSettings& settings)
    : settings_(settings), mdi_(new QMdiArea(this)), query_(new QLineEdit(this)) {
  UseTaiwanFace();
  setWindowTitle("Dabrix");
  setCentralWidget(mdi_);

  // The commands that the program has no handler for stay visible but
  // disabled, as the menus and toolbar of a read-only viewer.
  const auto disabled = [this](const QString& text, QKeySequence key) {
    auto* action = new QAction(text, this);
    action->setShortcut(key);
    action->setEnabled(false);
    return action;
  };
  auto* new_action = new QAction("&New", this);
  new_action->setShortcut(QKeySequence::New);
  connect(new_action, &QAction::triggered, this, &CMainFrame::OnFileNew);
  auto* open_action = new QAction("&Open...", this);
  open_action->setShortcut(QKeySequence::Open);
  connect(open_action, &QAction::triggered, this, &CMainFrame::OnFileOpen);
  auto* print_action = new QAction("&Print...", this);
  print_action->setShortcut(QKeySequence::Print);
  connect(print_action, &QAction::triggered, this, &CMainFrame::OnFilePrint);
  auto* about_action = new QAction("&About Dabrix...", this);
  connect(about_action, &QAction::triggered, this, &CMainFrame::OnAbout);
  QAction* save_action = disabled("&Save", QKeySequence::Save);
  QAction* undo_action = disabled("&Undo", QKeySequence::Undo);
  QAction* cut_action = disabled("Cu&t", QKeySequence::Cut);
  QAction* copy_action = disabled("&Copy", QKeySequence::Copy);
  QAction* paste_action = disabled("&Paste", QKeySequence::Paste);

  auto* tools = addToolBar("Toolbar");
  tools->setObjectName("Toolbar");
  for (QAction* a : {new_action, open_action, save_action}) tools->addAction(a);
  tools->addSeparator();
  for (QAction* a : {cut_action, copy_action, paste_action}) tools->addAction(a);
  tools->addSeparator();
  tools->addAction(print_action);
  tools->addAction(about_action);
  addToolBarBreak();
  auto* bar = addToolBar("Query");
  bar->setObjectName("Query");
  bar->addWidget(new QLabel("Query ", this));
  bar->addWidget(query_);
  requery_ = bar->addAction("Requery", this, &CMainFrame::OnRequery);
  tools_ = tools;
  statusBar()->showMessage(QString::fromUtf8("就緒"));
  // The three panes keep their width and show their text while the key is on.
  for (int i = 0; i < 3; ++i) {
    auto* pane = new QLabel(this);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(" SCRL "));
    statusBar()->addPermanentWidget(pane);
    lock_panes_[i] = pane;
  }
  auto* lock_timer = new QTimer(this);
  connect(lock_timer, &QTimer::timeout, this, &CMainFrame::UpdateLockPanes);
  lock_timer->start(250);
  UpdateLockPanes();

  QMenu* file = menuBar()->addMenu("&File");
  file->addAction(new_action);
  file->addAction(open_action);
  file->addAction("&Close", this, [this] {
    if (auto* sub = mdi_->activeSubWindow(); sub && !RefuseWhileBusy()) sub->close();
  });
  file->addSeparator();
  file->addAction("Export Table Name ...", this, &CMainFrame::OnExportTableNames);
  file->addAction("Export ...", this, &CMainFrame::OnExport);
  file->addSeparator();
  file->addAction(print_action);
  file->addAction("Print Pre&view", this, &CMainFrame::OnFilePrintPreview);
  file->addAction("P&rint Setup...", this, &CMainFrame::OnFilePrintSetup);
  file->addSeparator();
  file->addAction("DAO Dis&connect", this, &CMainFrame::OnDisconnect);
  recent_ = file->addMenu("Recent Files");
  file->addSeparator();
  file->addAction("E&xit", this, &QWidget::close);
  QMenu* edit = menuBar()->addMenu("&Edit");
  for (QAction* a : {undo_action, cut_action, copy_action, paste_action}) edit->addAction(a);
  edit->addSeparator();
  edit->addAction("Options", this, &CMainFrame::OnOptions);
  QMenu* view = menuBar()->addMenu("&View");
  view->addAction(tools->toggleViewAction());
  QAction* status = view->addAction("&Status Bar");
  status->setCheckable(true);
  status->setChecked(true);
  connect(status, &QAction::toggled, statusBar(), &QWidget::setVisible);
  QMenu* window = menuBar()->addMenu("&Window");
  window->addAction("&New Window", this, &CMainFrame::OnWindowNew);
  window->addAction("&Cascade", mdi_, &QMdiArea::cascadeSubWindows);
  window->addAction("&Tile", mdi_, &QMdiArea::tileSubWindows);
  menuBar()->addMenu("&Help")->addAction(about_action);
  setAcceptDrops(true);
  FillRecentMenu();
  resize(800, 600);
}

std::vector<std::string> CMainFrame::RecentFiles() const {
  std::vector<std::string> files;
  for (int i = 1; i <= kRecentCount; ++i) {
    std::string f = platform::get_profile_string(kRecentSection, "File" + std::to_string(i), "", kIni);
    if (!f.empty()) files.push_back(f);
  }
  return files;
}

void CMainFrame::RememberRecentFile(const std::string& path) {
  std::vector<std::string> files = RecentFiles();
  std::erase(files, path);
  files.insert(files.begin(), path);
  if (files.size() > static_cast<std::size_t>(kRecentCount)) files.resize(kRecentCount);
  for (std::size_t i = 0; i < files.size(); ++i)
    platform::write_profile_string(kRecentSection, "File" + std::to_string(i + 1), files[i], kIni);
  FillRecentMenu();
}

void CMainFrame::FillRecentMenu() {
  recent_->clear();
  for (const auto& f : RecentFiles()) recent_->addAction(qs(f), this, [this, f] { OpenDocument(f); });
  recent_->setEnabled(!recent_->isEmpty());
}

void CMainFrame::UpdateLockPanes() {
  const LockKeys keys = lock_keys_.read();
  if (keys == shown_locks_) return;
  shown_locks_ = keys;
  lock_panes_[0]->setText(keys.caps ? "CAP" : "");
  lock_panes_[1]->setText(keys.num ? "NUM" : "");
  lock_panes_[2]->setText(keys.scroll ? "SCRL" : "");
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  if (RefuseWhileBusy()) return;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) OpenDocument(url.toLocalFile().toStdString());
}

bool CMainFrame::RefuseWhileBusy() {
  if (!Busy()) return false;
  statusBar()->showMessage(QString::fromUtf8("查詢或匯出正在進行, 請等它結束或按「取消」停止它。"));
  return true;
}

void CMainFrame::SetCommandsEnabled(bool on) {
  // The query bar stays: a query may be typed while another runs.
  menuBar()->setEnabled(on);
  tools_->setEnabled(on);
  requery_->setEnabled(on);
}

void CMainFrame::RunLong(LongWork kind, const std::string& file, WorkProgress& progress,
                         const std::function<void()>& work) {
  // Never two at once: the commands are off while one runs.
  if (Busy()) {
    work();
    return;
  }
  running_ = &progress;
  running_kind_ = kind;
  running_file_ = file;
  SetCommandsEnabled(false);
  // The window answers meanwhile: the ordinary cursor with a busy mark.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  QEventLoop loop;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  // In the status bar, left of the lock panes, where no message hides it.
  auto* panel = new CWorkPanel(kind, qs(file), progress, statusBar());
  panel->hide();
  statusBar()->insertPermanentWidget(0, panel, 1);
  work_panel_ = panel;
  QElapsedTimer running;
  running.start();
  QTimer ticker;
  ticker.setInterval(100);
  connect(&ticker, &QTimer::timeout, this, [&] {
    panel->Update();
    if (panel->isHidden() && running.elapsed() >= kWorkPanelDelayMs) panel->show();
  });
  ticker.start();
  loop.exec();
  worker.join();
  ticker.stop();
  work_panel_ = nullptr;
  statusBar()->removeWidget(panel);
  delete panel;
  QApplication::restoreOverrideCursor();
  running_ = nullptr;
  SetCommandsEnabled(true);
  statusBar()->clearMessage();
  if (kind == LongWork::kQuery && progress.stopped())
    statusBar()->showMessage(QString::fromUtf8("已停止查詢, 沒有顯示結果。"));
  if (close_after_work_) QTimer::singleShot(0, this, &QWidget::close);
  if (failure) std::rethrow_exception(failure);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!Busy()) {
    QMainWindow::closeEvent(event);
    return;
  }
  event->ignore();
  if (close_after_work_ || running_->stopped()) {
    close_after_work_ = true;
    return;
  }
  const QString question =
      running_kind_ == LongWork::kExport
          ? QString::fromUtf8("正在匯出到\n%1\n\n要停止匯出並關閉視窗嗎? 停止後這個檔案保持原樣。").arg(qs(running_file_))
          : QString::fromUtf8("查詢正在執行中。\n\n要停止查詢並關閉視窗嗎?");
  AskingCursor asking;
  if (QMessageBox::question(this, "Dabrix", question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  // The work may have ended while the question was up: then the window
  // just closes.
  if (!Busy()) {
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  close_after_work_ = true;
  running_->stop = true;
}

void CMainFrame::OpenDocument(const std::string& path) {
  if (RefuseWhileBusy()) return;
  auto* child = new CChildFrame(*this, settings_);
  QMdiSubWindow* sub = mdi_->addSubWindow(child);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(qs(path));
  sub->show();
  // The window stays even when opening failed, so the query can be fixed.
  {
    WaitCursor busy;
    child->document().OnOpenDocument(path);
  }
  // The connection string given, or the data source chosen in the dialog
  // (not the bare "ODBC;" it was opened with, nor the driver's longer form
  // of either); a password stays out of the title.
  if (child->document().source_kind() == kOdbcSource && !child->document().given_connection().empty())
    sub->setWindowTitle(qs(connection_title(child->document().given_connection())));
  child->RefreshViews();
  FitToColumns(sub, child->view());
  child->view().setFocus();
  // Files only: a connection string may hold a password.
  if (child->document().source_kind() != kOdbcSource) RememberRecentFile(path);
}

void CMainFrame::FitToColumns(QMdiSubWindow* sub, CDabrixView& view) {
  const int wanted = view.metrics().row_width;
  if (wanted <= 0) return;
  if (layout()) layout()->activate();
  // Everything around the rows: the window's frame and a vertical scroll bar.
  const int around = sub->width() - view.viewport()->width() +
                     (view.verticalScrollBar()->isVisible() ? 0 : view.verticalScrollBar()->sizeHint().width());
  const int width = std::max(wanted + around, kNarrowestChild);
  int room = mdi_->viewport()->width();
  if (width > room) {
    int grow = width - room;
    if (const QScreen* shown_on = screen())
      grow = std::min(grow, shown_on->availableGeometry().width() - frameGeometry().width());
    if (grow > 0) {
      resize(this->width() + grow, height());
      room += grow;
    }
  }
  // The height the window was given, but never less than it asks for: a
  // window shown while the data-source dialog was up can come back a few
  // pixels tall.
  const int height = std::max(sub->height(), std::min(sub->sizeHint().height(), mdi_->viewport()->height()));
  sub->resize(std::min(width, room), height);
}

CDabrixView* CMainFrame::active_view() {
  // Without focus (the frame minimised, or not yet shown) no window is
  // active; the newest one is meant then.
  auto* sub = mdi_->activeSubWindow();
  if (!sub && !mdi_->subWindowList().isEmpty()) sub = mdi_->subWindowList().back();
  if (!sub) return nullptr;
  if (auto* child = qobject_cast<CChildFrame*>(sub->widget())) return &child->view();
  return qobject_cast<CDabrixView*>(sub->widget());
}

CChildFrame* CMainFrame::active_child() {
  auto* view = active_view();
  return view ? dynamic_cast<CChildFrame*>(view->host()) : nullptr;
}

void CMainFrame::OnWindowNew() {
  if (RefuseWhileBusy()) return;
  CChildFrame* child = active_child();
  if (!child) return;
  auto* sub_of_child = child->parentWidget();
  auto* view = new CDabrixView(child->document(), *child);
  QMdiSubWindow* sub = mdi_->addSubWindow(view);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle((sub_of_child ? sub_of_child->windowTitle() : QString("Untitled")) + ":2");
  child->AddView(view);
  sub->show();
}

void CMainFrame::OnFileNew() {
  if (RefuseWhileBusy()) return;
  // A new document is empty: a child window without a source, for either
  // kind of file.
  bool ok = false;
  const QString kind = QInputDialog::getItem(this, "New", "Document type:",
                                             {"Access Database (*.MDB)", "Excel Files (*.xls)"}, 0, false, &ok);
  if (!ok || kind.isEmpty()) return;
  auto* child = new CChildFrame(*this, settings_);
  QMdiSubWindow* sub = mdi_->addSubWindow(child);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle("Untitled");
  child->document().OnNewDocument();
  sub->show();
}

void CMainFrame::OnFileOpen() {
  if (RefuseWhileBusy()) return;
  const QString path = QFileDialog::getOpenFileName(
      this, "Open", QString(), "Access Database (*.mdb *.MDB);;Excel Files (*.xls *.XLS);;All files (*)");
  if (!path.isEmpty()) OpenDocument(path.toStdString());
}

void CMainFrame::OnRequery() {
  if (RefuseWhileBusy()) return;
  if (auto* child = active_child(); child && child->document().database_open()) {
    WaitCursor busy;
    child->document().OnRequery();
  }
}

QString CMainFrame::DocumentFolder() {
  CChildFrame* child = active_child();
  if (!child) return QDir::currentPath();
  // The database or workbook file; a data source that names none has no
  // folder of its own.
  const std::string source = child->document().source_file();
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(source, ec).parent_path();
  if (source.empty() || ec || !std::filesystem::is_directory(folder, ec)) return QDir::currentPath();
  return QFile::decodeName(QByteArray::fromStdString(folder.string()));
}

void CMainFrame::OnExport() {
  if (RefuseWhileBusy()) return;
  auto* child = active_child();
  if (!child || !child->document().connected()) return;
  const QString path = QFileDialog::getSaveFileName(this, "Export", QDir(DocumentFolder()).filePath("xxx.TXT"),
                                                    "Text (*.TXT *.txt);;All files (*)");
  if (path.isEmpty()) return;
  const ExportResult result = child->document().ExportRecords(path.toStdString());
  if (result.stopped)
    statusBar()->showMessage(QString::fromUtf8("已停止匯出, %1 沒有改變。").arg(path));
  else if (result.written)
    statusBar()->showMessage(QString::fromUtf8("已匯出 %1 筆到 %2").arg(result.records).arg(path));
}

void CMainFrame::OnExportTableNames() {
  if (RefuseWhileBusy()) return;
  auto* child = active_child();
  if (!child || !child->document().database_open()) return;
  const QString path = QFileDialog::getSaveFileName(this, "Export Table Name", QDir(DocumentFolder()).filePath("xxx.TXT"),
                                                    "Text (*.TXT *.txt);;All files (*)");
  if (!path.isEmpty()) child->document().ExportTableNames(path.toStdString());
}

void CMainFrame::OnOptions() {
  if (RefuseWhileBusy()) return;
  auto* child = active_child();
  if (!child) return;
  COptionsDialog dialog(child->document().comma(), child->document().field_name_line(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  child->document().set_comma(dialog.comma());
  child->document().set_field_name_line(dialog.field_name_line());
}

void CMainFrame::OnDisconnect() {
  if (RefuseWhileBusy()) return;
  if (auto* child = active_child()) child->document().OnDisconnect();
}

bool CMainFrame::PrintActiveView(QString* error) {
  auto* view = active_view();
  if (!view || view->RowCount() == 0) {
    if (error) *error = QString::fromUtf8("沒有可以列印的表格。");
    return false;
  }
  // Without a print queue Qt falls back to a PDF file; with no file named
  // there is nowhere to print to.
  if (printer_.outputFormat() == QPrinter::PdfFormat && printer_.outputFileName().isEmpty()) {
    if (error) *error = kNoPrinter;
    return false;
  }
  QString title;
  for (QWidget* w = view; w; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) title = sub->windowTitle();
  printer_.setDocName(title.isEmpty() ? QStringLiteral("Dabrix") : title);
  // A print into a file replaces it only once whole, and never the source.
  platform::PrintFile file(printer_);
  const auto fail = [&](const QString& why) {
    if (error) *error = QString::fromUtf8("無法列印到 ") + file.target() + ": " + why;
    return false;
  };
  if (!file.ok()) return fail(QString::fromStdString(file.error()));
  if (CChildFrame* child = active_child();
      child && !file.target().isEmpty() && child->document().is_source_file(QFile::encodeName(file.target()).toStdString()))
    return fail(QString::fromUtf8("它就是正在列印的來源檔"));
  if (!view->PrintRows(printer_, error)) return false;
  return file.commit() || fail(QString::fromStdString(file.error()));
}

void CMainFrame::OnFilePrint() {
  if (RefuseWhileBusy()) return;
  auto* view = active_view();
  if (!view || view->RowCount() == 0) return;
  if (printer_.outputFormat() == QPrinter::NativeFormat || !printer_.outputFileName().isEmpty()) {
    QPrintDialog dialog(&printer_, this);
    if (dialog.exec() != QDialog::Accepted) return;
  }
  QString error;
  if (!PrintActiveView(&error)) QMessageBox::warning(this, "Dabrix", error);
}

void CMainFrame::OnFilePrintPreview() {
  if (RefuseWhileBusy()) return;
  QPointer<CDabrixView> view = active_view();
  if (!view) return;
  QPrintPreviewDialog preview(&printer_, this);
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [view](QPrinter* printer) {
            if (view) view->PrintRows(*printer, nullptr);
          });
  preview.exec();
}

void CMainFrame::OnFilePrintSetup() {
  if (RefuseWhileBusy()) return;
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    QMessageBox::warning(this, "Dabrix", QString::fromUtf8("沒有安裝印表機。"));
    return;
  }
  QPrintDialog dialog(&printer_, this);
  dialog.exec();
}

void CMainFrame::OnAbout() {
  QMessageBox::about(this, "About Dabrix", QString::fromUtf8("Dabrix: 顯示、列印和匯出資料庫與試算表的表格。"));
}

}  // namespace dabrix
