#pragma once
// The browser window: a folder tree with thumbnails of the chosen folder's
// pictures on one page, one picture at its own size on the other.
#include <QImage>
#include <QMovie>
#include <QMainWindow>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "browser/core/read_state.h"
#include "browser/core/thumbnail_loader.h"

class QComboBox;
class QFileSystemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSocketNotifier;
class QStackedWidget;
class QTreeView;

namespace platform {
class HandoverServer;
}

namespace pictavo {

class TFormBrow : public QMainWindow {
  Q_OBJECT

 public:
  // How the window tells and asks; tests put their own in place of message
  // boxes. ask returns true for Yes.
  struct Prompts {
    std::function<void(const QString& text, const QString& caption)> inform;
    std::function<bool(const QString& text, const QString& caption)> ask;
  };

  // args: the command-line arguments; handover: the listening channel on
  // which later starts hand over theirs (may be null).
  explicit TFormBrow(std::vector<std::string> args, platform::HandoverServer* handover = nullptr,
                     QWidget* parent = nullptr);
  ~TFormBrow() override;

  void setPrompts(Prompts prompts) { prompts_ = std::move(prompts); }
  // Worker threads of the thumbnail reader (0: by the machine).
  void setReaderThreads(int threads) { reader_threads_ = threads; }
  // How often the start and hand-over work has run.
  int activationCount() const { return activation_count_; }
  QString statusText(int panel) const;
  bool viewerShown() const;

  // The form's data.
  const int ThumbWidth;
  const int ThumbHeight;
  QImage LoadedPicture;
  QImage ThumbCell;
  std::vector<std::string> PictureList;
  bool ViewerOnly = false;
  int PictureIndex = 0;
  ReadState readState = ReadState::Idle;
  bool RightMode = false;
  std::string ArgText;
  int ArgCount = 0;
  std::string CurrentPicture;

  // The controls.
  QStackedWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QComboBox* ComboBox1;
  QTreeView* SystemTreeView1;
  QFileSystemModel* treeModel;
  QWidget* Panel2;
  QLabel* Image1;
  QLineEdit* Edit1;
  QWidget* Panel4;
  QListWidget* ListView1;
  QFrame* PanelRead;
  QLabel* lbRead;
  QProgressBar* pgbarRead;
  QPushButton* btnReadCancel;
  QPushButton* btnBrow;
  QPushButton* btnPrevPic;
  QPushButton* btnNextPic;
  QComboBox* ComboBox2;
  QScrollArea* ScrollBox1;
  QLabel* ImageShow;
  // An animated GIF plays in ImageShow; null for any other picture.
  QMovie* ImageMovie = nullptr;
  QProgressBar* ProgressBar1;

 public slots:
  // Browser page.
  void SystemTreeView1Change();
  void ComboBox1Change();
  void ListView1Change();
  void btnReadCancelClick();
  // Viewer page.
  void ComboBox2Change();
  void btnPrevPicClick();
  void btnNextPicClick();
  void ListView1KeyUp(int key);
  void ListView1DblClick();
  void btnBrowClick();
  void ScrollBox1Resize();
  void ImageShowMouseDown(QPoint in_box);
  void ScrollBox1MouseMove(QPoint in_box);
  void ScrollBox1MouseUp();
  // Start and hand-over.
  void FormActivate();
  void WMCopyData(int count, const std::string& text);
  // Selects folder in the tree, which scans it; false when it is no folder.
  // A folder the tree does not list (a hidden one, or a name in bytes that
  // are no UTF-8, such as Big5) is scanned by its own bytes, with nothing
  // chosen in the tree.
  bool SelectFolder(const std::string& folder);

 signals:
  // The thumbnail read loop has ended (and acted on its state).
  void readFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildBrowserPage();
  void buildViewerPage();
  void buildStatusBar();
  void showViewerPage();
  // The tree reads folders in the background and sorts them a moment
  // later, so the folder just chosen moves down as rows come in above it.
  // Until the user scrolls the tree, each such change puts it back in view.
  void followCurrentFolder();
  void setReadState(ReadState state);
  void ClearThumbnails();
  void ReadThumbnails();
  void AddThumbnail(const ThumbnailResult& result);
  void ReadThumbnailsDone();
  void FitPreview();
  void ShowPicture(const std::string& path, const QString& position);
  bool HandleAppMessage(QEvent* event);
  void FormClose();
  void applyGeometry();
  void fitToWorkArea();
  void initHandover();
  void receiveHandover();
  void setStatus(int panel, const QString& text);
  void enableViewerButtons();
  std::string treeFolder() const;
  bool hasFolder() const { return !treeFolder().empty(); }

  Prompts prompts_;
  platform::HandoverServer* handover_ = nullptr;
  QSocketNotifier* handover_notifier_ = nullptr;
  ThumbnailLoader* loader_;
  int reader_threads_ = 0;
  QLabel* status_panels_[3] = {};
  std::size_t reading_count_ = 0;
  QString scan_note_;
  std::vector<std::pair<std::string, PictureError>> read_failures_;
  // The files of the folder shown whose thumbnails could not be read: the
  // viewer leaves them out of its list too.
  std::set<std::string> unreadable_;
  bool following_current_folder_ = false;
  // The folder being browsed when the tree cannot show it; empty otherwise.
  std::string folder_outside_tree_;
  bool activation_pending_ = true;
  int activation_count_ = 0;
  // The frame is fitted to the work area once more at its first exposure,
  // when the window manager has framed it.
  bool fit_when_exposed_ = true;
  // Panning the viewer by dragging.
  bool dragging_ = false;
  QPoint drag_anchor_;
  QPoint drag_scroll_;
};

}  // namespace pictavo
