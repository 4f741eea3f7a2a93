#pragma once
// TForm1: the program's main window: the hex grid, its menus, the status
// bar, go to, find, convert, and saving with a backup.
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/command_line.h"
#include "gui/dialogs.h"
#include "gui/hex_to_canvas.h"
#include "gui/hexeditor_grid.h"

class QAction;
class QPrinter;
class QActionGroup;
class QLabel;
class QMenu;

namespace octrune {

inline constexpr const char* kProgramTitle = "Tarvex Binary Editor";

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // dialogs: what asks the user (the Qt dialogs when null).
  explicit TForm1(const std::filesystem::path& temp_folder,
                  std::unique_ptr<TDialogs> dialogs = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  // Loads the file and applies the switches "r", "c" and "p" in this order.
  // Returns the exit status a run without a window ends with: 0 when all
  // went well, 1 when the file could not be opened or printing failed.
  int ApplyCommandLine(const CommandLine& command_line);
  // Asks whether to save a modified buffer; true when the caller may go on.
  bool AskToSave();
  // Saves under the file's own name, or asks for one; false on failure.
  bool SaveFile();
  // name as the system has it (bytes, a Big5 one too).
  bool LoadFile(const std::string& name, bool read_only);
  // Prints the whole data on the current printer; false (with a message)
  // when there is no printer or the job failed.
  bool PrintFile();
  // The preview's bitmap: the first page, 1000 pixels wide.
  QImage PreviewBitmap();
  // The current printer (the system's default until print setup changes
  // it), made when first needed.
  QPrinter& Printer();

  THexEditorGrid* HexEditor1;
  THexToCanvas* HexToCanvas1;
  std::array<QLabel*, 6> StatusPanels{};
  QMenu *File1, *Edit1, *View1, *Help1;
  QAction *New1, *Open1, *Save1, *SaveAsAnyFile1, *SaveAsHexText1, *ImportHexText1,
      *PrintPreview1, *PrinterSetup1, *Print1, *Exit1;
  QAction *Undo1, *Cut1, *Copy1, *Paste1, *PasteText1, *InsertNibble1, *DeleteNibble1, *Goto1,
      *JumpAmount1, *JumpForward1, *JumpBackward1, *Find1, *FindNext1, *ConvertFile1;
  QAction *EncodingAnsi1, *EncodingBig51, *ReadOnlyMode1, *FixedSize1, *GridLines1, *Bookmarks1,
      *SwapNibbles1, *MaskWhitespaces1;
  std::int64_t JumpAmount() const { return jump_amount_; }

 public slots:
  void HexEditor1StateChanged();
  void HexEditor1KeyDown(QKeyEvent* event, bool& handled);
  // Says in the status bar which typed characters were refused.
  void HexEditor1CharactersRefused(const QString& characters);
  void File1Click();
  void Edit1Click();
  void View1Click();
  void New1Click();
  void Open1Click();
  void Save1Click();
  void SaveAsAnyFile1Click();
  void SaveAsHexText1Click();
  void ImportHexText1Click();
  void PrintPreview1Click();
  void PrinterSetup1Click();
  void Print1Click();
  void Exit1Click();
  void Undo1Click();
  void Cut1Click();
  void Copy1Click();
  void Paste1Click();
  void PasteText1Click();
  void InsertNibble1Click();
  void DeleteNibble1Click();
  void Goto1Click();
  void JumpAmount1Click();
  void JumpForward1Click();
  void JumpBackward1Click();
  void Find1Click();
  void FindNext1Click();
  void ConvertFile1Click();
  void Font1Click();
  void GridLines1Click();
  void Bookmarks1Click();
  void SwapNibbles1Click();
  void MaskWhitespaces1Click();
  void FixedSize1Click();
  void ReadOnlyMode1Click();
  void About1Click();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenus();
  void UpdateMenus();
  bool SaveTo(const std::string& name);
  void ReportRefusal();
  void RunFind(std::int64_t start, bool translate);
  // Selected bytes, or nothing (with a message) when there are too many for
  // the clipboard.
  std::optional<std::string> SelectedBytes();
  // The renderer set up for printing, drawing into a page of this size.
  void PrepareRenderer(int page_width, int page_height);
  QString PrintHeader() const;
  // The folder of the file shown, where the file dialogs start; the
  // current folder for a new buffer.
  QString DocumentFolder() const;

  std::unique_ptr<TDialogs> dialogs_;
  std::unique_ptr<QPrinter> printer_;
  THexEditor& editor_;
  QString search_text_;
  std::string search_bytes_;
  bool search_ignore_case_ = false;
  bool search_is_text_ = false;
  std::int64_t last_match_ = -1;
  std::int64_t jump_amount_ = 4000;
  int print_style_ = 0;  // 0 hex, 1 decimal, 2 octal
  // "r" on the command line: read-only for the whole run.
  bool read_only_locked_ = false;
  // The buffer is a new file by the name the command line gave, which is
  // not on disk yet: a save writes it under that name.
  bool named_new_file_ = false;
};

}  // namespace octrune
