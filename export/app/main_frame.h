#pragma once
// The interactive window: an MDI frame with a toolbar, a status bar and a
// query bar; each open source is a child window whose CDabrixView shows the
// rows of a CDabrixDoc.
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QPrinter>
#include <memory>
#include <string>
#include <vector>

#include "export/core/command_line.h"
#include "export/core/document.h"

class QLineEdit;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QCheckBox;
class QRadioButton;
class QLabel;
class QMenu;
class QDragEnterEvent;
class QDropEvent;
class QCloseEvent;
class QToolBar;
class QAction;

#include "export/app/lock_keys.h"

class QLabel;

namespace dabrix {

class CTableChooserDialog : public QDialog {
  Q_OBJECT
 public:
  CTableChooserDialog(const std::vector<std::string>& tables, QWidget* parent);
  std::string chosen() const;
  QListWidget* list() const { return list_; }

 private:
  QListWidget* list_;
};

// The ODBC data sources to choose from when none was named.
class CDataSourceDialog : public QDialog {
  Q_OBJECT
 public:
  CDataSourceDialog(const std::vector<std::string>& names, QWidget* parent);
  std::string chosen() const;
  QListWidget* list() const { return list_; }

 private:
  QListWidget* list_;
};

class COptionsDialog : public QDialog {
  Q_OBJECT
 public:
  COptionsDialog(bool comma, bool field_name_line, QWidget* parent);
  bool comma() const;
  bool field_name_line() const;

 private:
  QRadioButton* csv_;
  QCheckBox* field_names_;
};

class CMainFrame;
class CDabrixView;
class CWorkPanel;

// One open source: its document and the child window that shows it.
class CChildFrame : public QWidget, public DocumentHost {
  Q_OBJECT
 public:
  CChildFrame(CMainFrame& frame, const DabrixSettings& settings);
  ~CChildFrame() override;
  // Another window on this document (Window > New Window); it closes
  // with the document.
  void AddView(CDabrixView* view);
  CDabrixDoc& document() { return doc_; }
  CDabrixView& view() { return *view_; }

  void ShowDaoError(const EngineError& error) override;
  void ShowMessage(const std::string& text) override;
  std::optional<std::string> ChooseTable(const std::vector<std::string>& tables) override;
  std::optional<std::string> ChooseDataSource(const std::vector<std::string>& names) override;
  void RunLong(LongWork kind, const std::string& file, WorkProgress& progress,
               const std::function<void()>& work) override;
  bool EngineBusy() const override;
  bool ChineseMessages() const override { return true; }
  void ShowQueryInBar(const std::string& query) override;
  void ShowQueryOnFocus(const std::string& query) override;
  std::string ReadQueryFromBar() override;
  void RefreshViews() override;

 protected:
  // While long work runs the window stays: the work may be its own.
  void closeEvent(QCloseEvent* event) override;

 private:
  CMainFrame& frame_;
  CDabrixDoc doc_;
  CDabrixView* view_;
  std::vector<QPointer<CDabrixView>> more_views_;
};

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(const DabrixSettings& settings);
  void OpenDocument(const std::string& path);
  QLineEdit* query_edit() { return query_; }
  // The child of the active window (or of the window a New Window shows).
  CChildFrame* active_child();
  CDabrixView* active_view();
  // The recent-file list: 4 entries, newest first, kept in dabrix.ini.
  std::vector<std::string> RecentFiles() const;

  // The printer the print commands use: the system's default until Print
  // Setup changes it.
  QPrinter& Printer() { return printer_; }
  // Prints the active child's rows on the printer as it is set up, without
  // asking; false with *error when there was nothing to print or no
  // printer to print on.
  bool PrintActiveView(QString* error);
  // Window > New Window: another view on the active document.
  void OnWindowNew();
  // The CAP, NUM and SCRL panes of the status bar, from the lock keys'
  // state (read again every quarter second).
  QLabel* lock_pane(int i) const { return lock_panes_[i]; }
  void UpdateLockPanes();

  // Runs work on a thread of its own and waits for it in an event loop of
  // its own: the window repaints, the work's panel in the status bar shows
  // the rows done so far and stops it on 取消, and the commands stay off
  // until it ends.
  void RunLong(LongWork kind, const std::string& file, WorkProgress& progress, const std::function<void()>& work);
  // The child window whose query the bar shows.
  const QObject* bar_document() const { return bar_document_; }
  void set_bar_document(QObject* child) { bar_document_ = child; }
  // Whether long work runs now.
  bool Busy() const { return running_ != nullptr; }
  // The status bar's panel of the work that runs, or null.
  CWorkPanel* work_panel() const { return work_panel_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Closing while long work runs asks whether to stop it; a stopped export
  // leaves its file as it was.
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void OnFileNew();
  void OnFileOpen();
  void OnRequery();
  void OnExport();
  void OnExportTableNames();
  void OnOptions();
  void OnDisconnect();
  void OnFilePrint();
  void OnFilePrintPreview();
  void OnFilePrintSetup();
  void OnAbout();

 private:
  void RememberRecentFile(const std::string& path);
  void FillRecentMenu();
  // Widens a new window (and the frame, as far as the screen allows) so
  // that every column of its table shows.
  void FitToColumns(QMdiSubWindow* sub, CDabrixView& view);
  // The folder the export dialogs start in: the active document's.
  QString DocumentFolder();
  // Says on the status bar that a command must wait for the work that runs;
  // true when it does.
  bool RefuseWhileBusy();
  void SetCommandsEnabled(bool on);

  DabrixSettings settings_;
  QMenu* recent_ = nullptr;
  QMdiArea* mdi_;
  QLineEdit* query_;
  QPrinter printer_{QPrinter::HighResolution};
  QLabel* lock_panes_[3] = {};
  LockKeyReader lock_keys_;
  LockKeys shown_locks_;
  QToolBar* tools_ = nullptr;
  QAction* requery_ = nullptr;
  WorkProgress* running_ = nullptr;
  LongWork running_kind_ = LongWork::kQuery;
  std::string running_file_;
  CWorkPanel* work_panel_ = nullptr;
  bool close_after_work_ = false;
  QPointer<QObject> bar_document_;
};

}  // namespace dabrix
