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
  void ShowQueryInBar(const std::string& query) override;
  std::string ReadQueryFromBar() override;
  void RefreshViews() override;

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

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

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

  DabrixSettings settings_;
  QMenu* recent_ = nullptr;
  QMdiArea* mdi_;
  QLineEdit* query_;
  QPrinter printer_{QPrinter::HighResolution};
  QLabel* lock_panes_[3] = {};
  LockKeyReader lock_keys_;
  LockKeys shown_locks_;
};

}  // namespace dabrix
