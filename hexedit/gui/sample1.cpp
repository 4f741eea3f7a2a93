/*
 * Builds the editor window and turns its menu commands into calls on the editor core, the grid and
 * the dialogs. Data, cursor and selection live in the core behind editor_; when the grid signals a
 * change, HexEditor1StateChanged rewrites the status bar and title, and UpdateMenus sets which
 * commands are enabled. Editing slots read that enabled flag back as their own guard. New, Open
 * and closing pass through AskToSave before the buffer goes. Print and preview share one printer
 * and PrepareRenderer, and the two find commands share the search bytes and last_match_.
 */
#include "gui/sample1.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QStatusBar>
#include <algorithm>
#include <filesystem>

#include "common/qt/big5_text.h"
#include "core/cut_saves.h"
#include "core/hex_text.h"
#include "core/translation.h"
#include "gui/print_service.h"
#include "platform/qt/print_file.h"

namespace octrune {

namespace {

// The clipboard gets hex text, two characters a byte; more than this many
// bytes would not be a sensible clipboard and could exhaust memory.
constexpr std::int64_t kMaxClipboardBytes = 16 << 20;

QString number(std::int64_t v) { return QString::number(static_cast<qlonglong>(v)); }

// A file name is kept as the bytes the system has it: one in Big5 bytes is
// no UTF-8, and a trip through QString would name another file. Such a
// name is shown as the Big5 it is.
QString ShownName(const std::string& name) { return shown_file_name(name); }

// A name the user chose in a dialog, as the system wants it.
std::string SystemName(const QString& name) { return QFile::encodeName(name).toStdString(); }

// "無法開啟檔案", the file and the reason, each on a line of its own.
// The reason the editor core gives often begins with the file's name
// already: it is said once.
QString FileError(const char* what, const std::string& name, const std::string& reason) {
  // The comparison is made on the raw bytes, before either string is converted for display. With
  // the name "/tmp/a.bin", the reason "/tmp/a.bin: Permission denied" is cut to "Permission
  // denied"; a reason that does not start so is shown whole.
  const std::string named = name + ": ";
  const std::string why = reason.starts_with(named) ? reason.substr(named.size()) : reason;
  return QString::fromUtf8(what) + "\r\n" + ShownName(name) + "\r\n" + QString::fromStdString(why);
}

// What Undo takes back, as the Edit menu names it.
QString UndoCaption(std::optional<UndoType> type) {
  if (!type) return QString::fromUtf8("無法復原");
  switch (*type) {
    case UndoType::ByteChanged: return QString::fromUtf8("修改位元組");
    case UndoType::BytesRemoved: return QString::fromUtf8("刪除位元組");
    case UndoType::InsertBuffer: return QString::fromUtf8("插入資料");
    case UndoType::ReplaceSelection: return QString::fromUtf8("取代選取範圍");
    case UndoType::AppendBuffer: return QString::fromUtf8("附加資料");
    case UndoType::InsertNibble: return QString::fromUtf8("插入半個位元組");
    case UndoType::DeleteNibble: return QString::fromUtf8("刪除半個位元組");
    case UndoType::Convert: return QString::fromUtf8("轉換");
  }
  return {};
}

// The hourglass while a long operation (load, save, search) runs.
class Hourglass {
 public:
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { QApplication::restoreOverrideCursor(); }
  Hourglass(const Hourglass&) = delete;
  Hourglass& operator=(const Hourglass&) = delete;
};

}  // namespace

// Members are initialised in the order the class declares them, not in the order of this list.
// editor_ is taken from HexEditor1, so HexEditor1 has to be declared before it. A null dialogs is
// replaced by the Qt dialogs, and the code below uses dialogs_ without a check.
TForm1::TForm1(const std::filesystem::path& temp_folder, std::unique_ptr<TDialogs> dialogs,
               QWidget* parent)
    : QMainWindow(parent),
      HexEditor1(new THexEditorGrid(temp_folder, this)),
      HexToCanvas1(new THexToCanvas(this)),
      dialogs_(dialogs ? std::move(dialogs) : MakeQtDialogs(this)),
      editor_(HexEditor1->Editor()) {
  setWindowTitle(QString::fromUtf8(kProgramTitle));
  resize(538, 510);
  setCentralWidget(HexEditor1);
  HexEditor1->SetBytesPerColumn(2);
  HexEditor1->SetOffsetDisplay(odHex);
  HexEditor1->SetBytesPerLine(16);
  HexEditor1->SetFocusFrame(false);
  HexEditor1->SetOffsetSeparator(':');
  editor_.SetTranslation(ttAnsi);
  editor_.SetBackupExtension(".bak");
  editor_.SetAllowInsertMode(true);
  QFont font(QStringLiteral("courier new"));
  font.setPixelSize(12);
  font.setFixedPitch(true);
  font.setStyleHint(QFont::Monospace);
  HexEditor1->SetFont(font);
  TColors colors = HexEditor1->Colors();
  colors.PositionText = Qt::red;
  colors.ChangedBackground = colors.Background;
  colors.ChangedText = Qt::red;
  colors.CursorFrame = Qt::black;
  HexEditor1->SetColors(colors);
  HexToCanvas1->HexEditor = HexEditor1;
  HexToCanvas1->Font.setFamily(QStringLiteral("Courier New"));
  HexToCanvas1->StretchToFit = false;

  // In the order HexEditor1StateChanged fills the panels: position, selection, changed mark,
  // read-only mark, insert mode, size.
  const int widths[6] = {120, 150, 30, 30, 38, 50};
  for (int i = 0; i < 6; ++i) {
    StatusPanels[static_cast<size_t>(i)] = new QLabel(this);
    // At least the panel's width, wider when its text needs it: sizes and
    // positions of large files are shown whole.
    StatusPanels[static_cast<size_t>(i)]->setMinimumWidth(widths[i]);
    statusBar()->addWidget(StatusPanels[static_cast<size_t>(i)]);
  }
  // The actions must exist before the clipboard signal is connected and before the first
  // HexEditor1StateChanged below, because UpdateMenus uses their pointers without a check.
  CreateMenus();
  connect(HexEditor1, &THexEditorGrid::StateChanged, this, &TForm1::HexEditor1StateChanged);
  // The slot answers through its bool reference, which the grid can read once the signal returns;
  // a queued call would come too late for that.
  connect(HexEditor1, &THexEditorGrid::KeyDown, this, &TForm1::HexEditor1KeyDown,
          Qt::DirectConnection);
  connect(HexEditor1, &THexEditorGrid::CharactersRefused, this, &TForm1::HexEditor1CharactersRefused);
  // Text copied in another program enables the paste commands (and their
  // keys) at once.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TForm1::UpdateMenus);
  if (!editor_.Valid()) dialogs_->Error(QString::fromStdString(editor_.LastError()));
  HexEditor1->setFocus();
  HexEditor1StateChanged();
}

TForm1::~TForm1() = default;

void TForm1::CreateMenus() {
  // Makes one menu item wired to a slot of this window and returns it, so that the caller can keep
  // it for UpdateMenus to enable or rename. With no keys given the item has no shortcut.
  auto add = [this](QMenu* menu, const char* caption, void (TForm1::*slot)(),
                    const QKeySequence& keys = {}) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    if (!keys.isEmpty()) a->setShortcut(keys);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  File1 = menuBar()->addMenu(QString::fromUtf8("檔案(&F)"));
  connect(File1, &QMenu::aboutToShow, this, &TForm1::File1Click);
  New1 = add(File1, "開新檔案(&N)", &TForm1::New1Click, QKeySequence(Qt::CTRL | Qt::Key_N));
  Open1 = add(File1, "開啟舊檔(&O)...", &TForm1::Open1Click, QKeySequence(Qt::CTRL | Qt::Key_O));
  Save1 = add(File1, "儲存檔案(&S)", &TForm1::Save1Click, QKeySequence(Qt::CTRL | Qt::Key_S));
  QMenu* save_as = File1->addMenu(QString::fromUtf8("另存新檔(&A)..."));
  SaveAsAnyFile1 = add(save_as, "任意檔案...", &TForm1::SaveAsAnyFile1Click);
  SaveAsHexText1 = add(save_as, "十六進位文字...", &TForm1::SaveAsHexText1Click);
  ImportHexText1 = add(File1, "Import from Hex Text...", &TForm1::ImportHexText1Click);
  ImportHexText1->setVisible(false);
  File1->addSeparator();
  QMenu* layout = File1->addMenu(QString::fromUtf8("版面設定"));
  auto* styles = new QActionGroup(this);
  const char* style_names[3] = {"十六進位", "十進位", "八進位"};
  for (int i = 0; i < 3; ++i) {
    QAction* a = layout->addAction(QString::fromUtf8(style_names[i]));
    a->setCheckable(true);
    a->setChecked(i == 0);
    styles->addAction(a);
    // The index is captured by value, since the loop is long over when the item is clicked.
    // PrepareRenderer uses it as 0 for hexadecimal, 1 for decimal and 2 for octal.
    connect(a, &QAction::triggered, this, [this, i] { print_style_ = i; });
  }
  PrintPreview1 = add(File1, "預覽列印", &TForm1::PrintPreview1Click);
  PrinterSetup1 = add(File1, "列印設定...", &TForm1::PrinterSetup1Click);
  Print1 = add(File1, "列印(&P)...", &TForm1::Print1Click, QKeySequence(Qt::CTRL | Qt::Key_P));
  File1->addSeparator();
  Exit1 = add(File1, "離開(&X)", &TForm1::Exit1Click);

  Edit1 = menuBar()->addMenu(QString::fromUtf8("編輯(&E)"));
  connect(Edit1, &QMenu::aboutToShow, this, &TForm1::Edit1Click);
  Undo1 = add(Edit1, "復原", &TForm1::Undo1Click, QKeySequence(Qt::CTRL | Qt::Key_Z));
  Edit1->addSeparator();
  Cut1 = add(Edit1, "剪下", &TForm1::Cut1Click, QKeySequence(Qt::CTRL | Qt::Key_X));
  Copy1 = add(Edit1, "複製", &TForm1::Copy1Click, QKeySequence(Qt::CTRL | Qt::Key_C));
  Paste1 = add(Edit1, "貼上", &TForm1::Paste1Click, QKeySequence(Qt::CTRL | Qt::Key_V));
  PasteText1 = add(Edit1, "貼上文字", &TForm1::PasteText1Click,
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
  Edit1->addSeparator();
  InsertNibble1 = add(Edit1, "插入資料", &TForm1::InsertNibble1Click,
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
  DeleteNibble1 = add(Edit1, "刪除資料", &TForm1::DeleteNibble1Click,
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
  Edit1->addSeparator();
  Goto1 = add(Edit1, "定點移動...", &TForm1::Goto1Click, QKeySequence(Qt::CTRL | Qt::Key_G));
  QMenu* jump = Edit1->addMenu(QString::fromUtf8("固定間距移動"));
  connect(jump, &QMenu::aboutToShow, this, [this] {
    JumpAmount1->setText(QString::fromUtf8("移動間距 : ") + number(jump_amount_));
  });
  JumpAmount1 = add(jump, "移動間距...", &TForm1::JumpAmount1Click);
  JumpForward1 = add(jump, "向前移動", &TForm1::JumpForward1Click, QKeySequence(Qt::CTRL | Qt::Key_J));
  JumpBackward1 = add(jump, "向後移動", &TForm1::JumpBackward1Click,
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
  Edit1->addSeparator();
  Find1 = add(Edit1, "搜尋", &TForm1::Find1Click, QKeySequence(Qt::CTRL | Qt::Key_F));
  FindNext1 = add(Edit1, "搜尋下一個", &TForm1::FindNext1Click, QKeySequence(Qt::Key_F3));
  // Shown (the conversion is one of the window's commands); its caption
  // says whether it converts the selection or the whole file.
  ConvertFile1 = add(Edit1, "轉換檔案", &TForm1::ConvertFile1Click);

  View1 = menuBar()->addMenu(QString::fromUtf8("檢視(&V)"));
  connect(View1, &QMenu::aboutToShow, this, &TForm1::View1Click);
  // Builds a submenu of exclusive choices that works by index. pick receives the index of the
  // clicked item, and current gives the index to mark when the submenu opens, or -1 when the
  // present setting is not among the items; the marks then stay as they were. The inner lambdas
  // hold copies of both functions, because they run long after this one has returned.
  auto radio_menu = [this](QMenu* parent, const char* title, const std::vector<const char*>& items,
                           std::function<void(int)> pick, std::function<int()> current) {
    QMenu* m = parent->addMenu(QString::fromUtf8(title));
    auto* group = new QActionGroup(m);
    std::vector<QAction*> actions;
    for (size_t i = 0; i < items.size(); ++i) {
      QAction* a = m->addAction(QString::fromUtf8(items[i]));
      a->setCheckable(true);
      group->addAction(a);
      actions.push_back(a);
      connect(a, &QAction::triggered, this, [pick, i] { pick(static_cast<int>(i)); });
    }
    connect(m, &QMenu::aboutToShow, this, [actions, current] {
      int c = current();
      // setChecked does not emit triggered, so marking the current item does not run pick again.
      if (c >= 0 && c < static_cast<int>(actions.size())) actions[static_cast<size_t>(c)]->setChecked(true);
    });
    return actions;
  };
  radio_menu(View1, "行寬", {"每行 16 個位元組", "每行 32 個位元組", "每行 64 個位元組"},
             [this](int i) { HexEditor1->SetBytesPerLine(16 << i); },
             [this] { int b = HexEditor1->BytesPerLine(); return b == 16 ? 0 : b == 32 ? 1 : b == 64 ? 2 : -1; });
  radio_menu(View1, "欄位寬度", {"1 個位元組", "2 個位元組", "4 個位元組"},
             [this](int i) { HexEditor1->SetBytesPerColumn(1 << i); },
             [this] { int b = HexEditor1->BytesPerColumn(); return b == 1 ? 0 : b == 2 ? 1 : b == 4 ? 2 : -1; });
  QMenu* caret = View1->addMenu(QStringLiteral("Caret style"));
  caret->menuAction()->setVisible(false);
  const char* carets[3] = {"Full block", "Left line", "Bottom line"};
  for (int i = 0; i < 3; ++i)
    connect(caret->addAction(QString::fromUtf8(carets[i])), &QAction::triggered, this,
            [this, i] { HexEditor1->SetCaretStyle(static_cast<TCaretStyle>(i)); });
  connect(caret->addAction(QStringLiteral("Auto")), &QAction::triggered, this,
          [this] { HexEditor1->SetAutoCaretMode(!HexEditor1->AutoCaretMode()); });
  // The index is cast straight to the enum, so the items must stand in the order of
  // TEncodingStandard.
  auto encodings = radio_menu(View1, "編碼格式", {"ANSI", "Big5"},
                              [this](int i) { HexEditor1->SetEncodingStandard(static_cast<TEncodingStandard>(i)); },
                              [this] { return static_cast<int>(HexEditor1->EncodingStandard()); });
  EncodingAnsi1 = encodings[0];
  EncodingBig51 = encodings[1];
  EncodingAnsi1->setChecked(true);
  radio_menu(View1, "位址顯示", {"16 進位", "10 進位", "8 進位", "無"},
             [this](int i) { HexEditor1->SetOffsetDisplay(static_cast<TOffsetDisplayStyle>(i)); },
             [this] { return static_cast<int>(HexEditor1->OffsetDisplay()); });
  // The menu order differs from the type order.
  static const TTranslationType kTranslations[5] = {ttAnsi, ttASCII, ttDos8, ttMac, ttEBCDIC};
  // kTranslations is static, so the lambdas can use it after CreateMenus has returned. The
  // translation is set on the core and not on the grid, so the grid is asked for a repaint here.
  radio_menu(View1, "資料轉換", {"Ansi", "ASCII 7 Bit", "DOS 8 Bit", "Mac", "IBM EBCDIC CP 38"},
             [this](int i) { editor_.SetTranslation(kTranslations[i]); HexEditor1->viewport()->update(); },
             [this] {
               for (int i = 0; i < 5; ++i)
                 if (kTranslations[i] == editor_.Translation()) return i;
               return -1;
             });
  add(View1, "字型設定...", &TForm1::Font1Click);
  // The check mark Qt flips on a click is not read by the slots: they invert the real setting, and
  // View1Click sets the marks from the settings each time the menu opens.
  auto toggle = [&](const char* caption, void (TForm1::*slot)()) {
    QAction* a = add(View1, caption, slot);
    a->setCheckable(true);
    return a;
  };
  GridLines1 = toggle("格線", &TForm1::GridLines1Click);
  Bookmarks1 = toggle("書籤", &TForm1::Bookmarks1Click);
  SwapNibbles1 = toggle("Swap Nibbles", &TForm1::SwapNibbles1Click);
  SwapNibbles1->setVisible(false);
  MaskWhitespaces1 = toggle("Mask Whitespaces", &TForm1::MaskWhitespaces1Click);
  MaskWhitespaces1->setVisible(false);
  FixedSize1 = toggle("固定檔案大小", &TForm1::FixedSize1Click);
  ReadOnlyMode1 = toggle("唯讀模式", &TForm1::ReadOnlyMode1Click);

  Help1 = menuBar()->addMenu(QString::fromUtf8("說明(&H)"));
  add(Help1, "關於Tarvex Binary Editor (&A)...", &TForm1::About1Click);
}

// ---------------------------------------------------------------- state

void TForm1::HexEditor1StateChanged() {
  const std::int64_t pos = editor_.CursorPosition();
  StatusPanels[0]->setText("Pos : " + number(pos));
  // Both ends belong to the selection: a single selected byte at 5 is shown as "5 - 5".
  if (editor_.HasSelection())
    StatusPanels[1]->setText("Sel : " + number(editor_.SelStart()) + " - " + number(editor_.SelEnd()));
  else
    StatusPanels[1]->clear();
  StatusPanels[2]->setText(editor_.Modified() ? "*" : "");
  StatusPanels[3]->setText(editor_.ReadOnly() ? "R" : "");
  StatusPanels[4]->setText(editor_.InsertMode() ? "INS" : "OVW");
  StatusPanels[5]->setText("Size : " + number(editor_.DataSize()));
  setWindowTitle(QString::fromUtf8(kProgramTitle) + " [" + ShownName(editor_.FileName()) + "]");
  UpdateMenus();
}

// Menu items follow the state at once, so their shortcuts obey it too.
void TForm1::UpdateMenus() {
  const bool data = editor_.DataSize() > 0;
  // Two different locks are in play: ReadOnlyView() disables the commands that change the data,
  // while ReadOnly() disables only Save, so the two have to be set separately, as ApplyCommandLine
  // does.
  const bool view_only = editor_.ReadOnlyView();
  const bool selection = editor_.HasSelection();
  Save1->setEnabled(editor_.Modified() && !editor_.ReadOnly());
  SaveAsAnyFile1->setEnabled(data);
  SaveAsHexText1->setEnabled(data);
  ImportHexText1->setEnabled(!view_only);
  PrintPreview1->setEnabled(data);
  Print1->setEnabled(data);
  Undo1->setEnabled(editor_.CanUndo() && !view_only);
  Undo1->setText(QString::fromUtf8("復原 : ") + UndoCaption(editor_.LastUndoType()));
  Cut1->setEnabled(selection && !view_only);
  Copy1->setEnabled(selection);
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  const bool text = clip && clip->hasText();
  Paste1->setEnabled(text && !view_only);
  PasteText1->setEnabled(text && !view_only);
  Goto1->setEnabled(data);
  Find1->setEnabled(data);
  FindNext1->setEnabled(data);
  JumpForward1->setEnabled(data);
  JumpBackward1->setEnabled(data);
  InsertNibble1->setEnabled(data && !view_only);
  DeleteNibble1->setEnabled(data && !view_only);
  ConvertFile1->setEnabled(data && !view_only);
  ConvertFile1->setText(QString::fromUtf8(selection ? "轉換選取範圍" : "轉換檔案"));
  ReadOnlyMode1->setEnabled(!read_only_locked_);
}

void TForm1::File1Click() { UpdateMenus(); }
void TForm1::Edit1Click() { UpdateMenus(); }

void TForm1::View1Click() {
  GridLines1->setChecked(HexEditor1->GridLineWidth() != 0);
  Bookmarks1->setChecked(HexEditor1->ShowMarkerColumn());
  SwapNibbles1->setChecked(editor_.SwapNibbles());
  MaskWhitespaces1->setChecked(HexEditor1->MaskWhiteSpaces());
  FixedSize1->setChecked(editor_.NoSizeChange());
  ReadOnlyMode1->setChecked(editor_.ReadOnlyView());
  ReadOnlyMode1->setEnabled(!read_only_locked_);
}

void TForm1::HexEditor1KeyDown(QKeyEvent* event, bool& handled) {
  // Ctrl+A (exactly Ctrl) appends one byte FF.
  if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
    if (!editor_.AppendBuffer(std::string(1, '\xFF'))) ReportRefusal();
    // Set even when the append was refused, so the grid learns that the key was dealt with.
    handled = true;
  }
}

namespace {

// At most the first few characters of a list of refused ones, each once.
QString RefusedList(const QString& characters) {
  constexpr int kShown = 20;
  QStringList seen;
  for (qsizetype i = 0; i < characters.size();) {
    // One shown character is a surrogate pair or a single unit, with the variation selectors that
    // follow it. The length test keeps a high surrogate at the very end of the text from reaching
    // past it.
    qsizetype end = i + (characters[i].isHighSurrogate() && i + 1 < characters.size() ? 2 : 1);
    while (end < characters.size() && platform::is_variation_selector(characters[end].unicode())) ++end;
    const QString one = characters.mid(i, end - i);
    i = end;
    if (seen.contains(one)) continue;
    // The repeat test comes first, so the ellipsis appears only when a 21st different character
    // turns up; exactly 20 are shown without it.
    if (seen.size() == kShown) return seen.join(QString()) + QString::fromUtf8("…");
    seen << one;
  }
  return seen.join(QString());
}

}  // namespace

void TForm1::HexEditor1CharactersRefused(const QString& characters) {
  statusBar()->showMessage(QString::fromUtf8("這些字沒有 Big5 字碼, 沒有輸入: ") + RefusedList(characters), 10000);
}

void TForm1::ReportRefusal() {
  if (editor_.ReadOnlyView()) statusBar()->showMessage(QString::fromUtf8("唯讀模式: 資料沒有變更"), 3000);
}

// ---------------------------------------------------------------- command line

int TForm1::ApplyCommandLine(const CommandLine& cl) {
  // Becomes 1 when loading or printing fails and stays 0 otherwise; the later steps still run
  // after a failed load. The order matters: the file comes first, then the locks and the encoding,
  // and printing last, so that it works on the finished state.
  int status = 0;
  // A save into a file itself that a kill cut short in an earlier run:
  // the file is named, with where its old bytes are kept.
  for (const CutSave& cut : TakeCutSaves())
    dialogs_->Error(QString::fromUtf8("A save into this file was stopped before it was finished; the file may be cut:") +
                    "\r\n" + ShownName(cut.file) + "\r\n" +
                    (cut.backup.empty() ? QString::fromUtf8("No copy of its old bytes was made.")
                                        : QString::fromUtf8("Its old bytes are kept in ") + ShownName(cut.backup)));
  // A name that is not on disk is a new file of that name in the window,
  // written when it is saved; a run without a window has nothing to work
  // on and says so.
  std::error_code ec;
  // exists() follows links, so a link whose target is gone counts as absent. The is_symlink() test
  // keeps such a name out of the new-file branch and hands it to LoadFile.
  const bool missing = cl.has_file && !std::filesystem::exists(cl.file, ec) && !std::filesystem::is_symlink(cl.file, ec);
  if (missing && !cl.close_when_done) {
    editor_.NewBuffer(cl.file);
    editor_.SetReadOnly(false);  // a file the user may make: Save writes it
    // Lets SaveFile write to this name without asking for one, and AskToSave show it although no
    // such file exists. LoadFile, SaveTo and New1Click clear it once it no longer applies.
    named_new_file_ = true;
    HexEditor1->DataChanged();
  } else if (cl.has_file && !LoadFile(cl.file, false)) {
    status = 1;
  }
  // Set after the branches above, since the new-file branch switches ReadOnly off. Nothing here
  // clears read_only_locked_ again: LoadFile and New1Click apply the view lock to the next buffer,
  // and ReadOnlyMode1Click does nothing while it holds.
  if (cl.read_only) {
    read_only_locked_ = true;
    editor_.SetReadOnly(true);
    editor_.SetReadOnlyView(true);
  }
  if (cl.big5) {
    HexEditor1->SetEncodingStandard(esBig5);
    EncodingBig51->setChecked(true);
  }
  if (cl.print && !PrintFile()) status = 1;
  HexEditor1StateChanged();
  return status;
}

// ---------------------------------------------------------------- files

bool TForm1::LoadFile(const std::string& name, bool read_only) {
  bool loaded;
  {
    // The scope ends before the error dialog, which then shows with the normal cursor. SaveTo and
    // RunFind do the same.
    Hourglass busy;
    loaded = editor_.LoadFromFile(name);
  }
  if (!loaded) {
    dialogs_->Error(FileError("無法開啟檔案", name, editor_.LastError()));
    return false;
  }
  // A failed load returns above, so these flags change only with the new data in place. Without
  // read_only or the lock, ReadOnly stays as LoadFromFile left it.
  named_new_file_ = false;
  if (read_only || read_only_locked_) editor_.SetReadOnly(true);
  if (read_only_locked_) editor_.SetReadOnlyView(true);
  last_match_ = -1;
  HexEditor1->DataChanged();
  return true;
}

// Returns true when the caller may drop the buffer: nothing was changed, the save succeeded, or
// the user chose No. Cancel gives false, and so does a save that failed or was cancelled in its
// own dialog, so New, Open and closing then leave the data where it is.
bool TForm1::AskToSave() {
  // A read-only or untitled buffer with changes is asked about too: its
  // bytes would otherwise be lost without a word.
  if (!editor_.Modified()) return true;
  std::error_code ec;
  const std::string& name = editor_.FileName();
  // The conditional applies to the whole "or": a name is shown if the file exists or is still to
  // be made, and anything else is called untitled.
  QString shown = std::filesystem::exists(name, ec) || named_new_file_ ? ShownName(name)
                                                                       : QString::fromUtf8("未命名的檔案");
  switch (dialogs_->Confirm(QString::fromUtf8("是否儲存對\r\n") + shown + QString::fromUtf8("\r\n所做的變更?"))) {
    case TDialogs::Yes: return SaveFile();
    case TDialogs::No: return true;
    case TDialogs::Cancel: return false;
  }
  return false;
}

bool TForm1::SaveTo(const std::string& name) {
  bool saved;
  {
    Hourglass busy;
    saved = editor_.SaveToFile(name);
  }
  if (saved) {
    named_new_file_ = false;
    HexEditor1StateChanged();
    const BackupMade& backup = editor_.LastBackup();
    if (backup.elsewhere)
      dialogs_->Message(QString::fromUtf8("無法寫入\r\n") + ShownName(name) +
                        QString::fromUtf8("\r\n所在的資料夾, 備份檔存為\r\n") + ShownName(backup.name.string()));
    return true;
  }
  dialogs_->Error(FileError("無法儲存檔案", name, editor_.LastError()));
  return false;
}

// Has three ways to save: an existing file that is not read-only is written in place, the still
// missing file named on the command line is created, and everything else goes through the save
// dialog. If the named file has appeared in the meantime, the first way applies, with its check
// for changes on disk.
bool TForm1::SaveFile() {
  std::error_code ec;
  // A copy, so the name does not hang on the editor's own string while SaveTo works.
  const std::string name = editor_.FileName();
  if (std::filesystem::exists(name, ec) && !editor_.ReadOnly()) {
    // Another program (or a second window on the file) saved it meanwhile:
    // writing over it unasked would lose that, and the backup of a second
    // save would too.
    if (editor_.FileChangedOnDisk() &&
        dialogs_->Confirm(QString::fromUtf8("檔案\r\n") + ShownName(name) +
                          QString::fromUtf8("\r\n在開啟之後已被其他程式修改。\r\n要以這裡的資料覆蓋它嗎?")) != TDialogs::Yes)
      return false;
    return SaveTo(name);
  }
  // The name given on the command line for a file still to come.
  if (named_new_file_ && !std::filesystem::exists(name, ec)) return SaveTo(name);
  auto chosen = dialogs_->SaveFileName(DocumentFolder());
  if (!chosen) return false;
  return SaveTo(SystemName(*chosen));
}

QString TForm1::DocumentFolder() const {
  // A new buffer has no folder: the dialogs start where the program did.
  std::error_code ec;
  // A bare name such as "Untitled" or "a.bin" has an empty parent and gives the current folder;
  // "data/a.bin" gives "data", which is made absolute if it exists.
  const std::filesystem::path folder = std::filesystem::path(editor_.FileName()).parent_path();
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return QDir::currentPath();
  return ShownName(std::filesystem::absolute(folder, ec).string());
}

void TForm1::New1Click() {
  if (!AskToSave()) return;
  named_new_file_ = false;
  editor_.NewBuffer("Untitled");
  if (read_only_locked_) editor_.SetReadOnlyView(true);
  last_match_ = -1;
  HexEditor1->DataChanged();
}

void TForm1::Open1Click() {
  if (!AskToSave()) return;
  bool read_only = false;
  auto name = dialogs_->OpenFileName(read_only, DocumentFolder());
  if (name) LoadFile(SystemName(*name), read_only);
}

void TForm1::Save1Click() { SaveFile(); }

void TForm1::SaveAsAnyFile1Click() {
  if (editor_.DataSize() == 0) return;
  auto name = dialogs_->SaveFileName(DocumentFolder());
  if (name) SaveTo(SystemName(*name));
}

void TForm1::SaveAsHexText1Click() {
  if (editor_.DataSize() == 0) return;
  auto name = dialogs_->SaveFileName(DocumentFolder());
  if (name && !editor_.SaveAsHexText(SystemName(*name)))
    dialogs_->Error(FileError("無法儲存檔案", SystemName(*name), editor_.LastError()));
}

void TForm1::ImportHexText1Click() {
  bool read_only = false;
  auto name = dialogs_->OpenFileName(read_only, DocumentFolder());
  if (!name) return;
  QFile file(*name);
  if (!file.open(QIODevice::ReadOnly)) {
    dialogs_->Error(QString::fromUtf8("無法開啟檔案\r\n") + *name + "\r\n" + file.errorString());
    return;
  }
  QByteArray text = file.readAll();
  if (!editor_.SetAsHex(text.toStdString())) {
    dialogs_->Error(QString::fromStdString(editor_.LastError()));
    return;
  }
  if (read_only) editor_.SetReadOnly(true);
  HexEditor1->DataChanged();
}

// ---------------------------------------------------------------- printing

QPrinter& TForm1::Printer() {
  // Made at the first need and then kept, so the choices made in PrinterSetup1Click hold for later
  // prints and for the page shape of the preview.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void TForm1::PrepareRenderer(int page_width, int page_height) {
  // The editor's settings are taken over first; the lines below then set what belongs to the page:
  // the offset style chosen for printing and the area to draw in.
  HexToCanvas1->AssignFromEditor();
  HexToCanvas1->StretchToFit = false;
  static const TOffsetDisplayStyle kStyles[3] = {odHex, odDec, odOctal};
  HexToCanvas1->MemFieldDisplay = kStyles[std::clamp(print_style_, 0, 2)];
  const TPageArea area = InsetArea(page_width, page_height);
  HexToCanvas1->TopY = area.TopY;
  HexToCanvas1->LeftX = area.LeftX;
  HexToCanvas1->BottomY = area.BottomY;
  HexToCanvas1->RightX = area.RightX;
}

QString TForm1::PrintHeader() const {
  return QString::fromUtf8(kProgramTitle) + ":" +
         ShownName(std::filesystem::path(editor_.FileName()).filename().string());
}

bool TForm1::PrintFile() {
  // An empty file prints no page: that is said, not passed over as printed.
  if (editor_.DataSize() == 0) {
    dialogs_->Error(QString::fromUtf8("沒有列印: 檔案是空的\r\n") + ShownName(editor_.FileName()));
    return false;
  }
  QPrinter& printer = Printer();
  // Without a print queue Qt falls back to a PDF file; with no file named
  // there is nowhere to print to, and the print service says why.
  if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
    dialogs_->Error(NoQueueReason());
    return false;
  }
  // A queue that refuses jobs takes none: said before anything is drawn.
  const bool to_queue = printer.outputFormat() == QPrinter::NativeFormat;
  if (to_queue) {
    if (const QString refused = QueueRefusal(printer.printerName()); !refused.isEmpty()) {
      dialogs_->Error(refused);
      return false;
    }
  }
  printer.setDocName(PrintHeader());
  // A print into a file replaces it only once whole.
  platform::PrintFile file(printer);
  if (!file.ok()) {
    dialogs_->Error(QString::fromUtf8("無法列印到 ") + file.target() + ": " + QString::fromStdString(file.error()));
    return false;
  }
  Hourglass busy;
  // Declared after file, so on an early return the painter is destroyed first and file last.
  QPainter canvas;
  if (!canvas.begin(&printer)) {
    dialogs_->Error(QString::fromUtf8("無法列印: 印表機無法啟動。"));
    return false;
  }
  const QRect page(0, 0, printer.width(), printer.height());
  PrepareRenderer(page.width(), page.height());
  const std::int64_t last = editor_.DataSize() - 1;
  // p is the offset the next page starts at, which DrawPage returns. With 1000 bytes, last is 999;
  // if a page holds 400, p runs 0, 400, 800 and is past 999 after the third page, where the loop
  // ends. newPage is called only between pages, so no blank sheet follows.
  std::int64_t p = 0;
  for (int number = 1;; ++number) {
    canvas.fillRect(page, Qt::white);
    const std::int64_t next = HexToCanvas1->DrawPage(canvas, p, "Page " + QString::number(number),
                                                     PrintHeader(), last);
    // A page without a single line would start the same page for ever.
    if (next <= p) {
      // Returns without commit(), so a file being printed into is not replaced by a partial print.
      canvas.end();
      dialogs_->Error(QString::fromUtf8("紙張容不下一行傾印資料, 列印已停止。"));
      return false;
    }
    p = next;
    if (p > last) break;
    printer.newPage();
  }
  // Ending the painter hands the job to the queue: whether it took it is
  // the print service's last answer.
  const bool ended = canvas.end();
  // JobRefusal reads the thread's last CUPS status, so nothing that talks to CUPS may come between
  // end() and this call. If the service names no error but the painter failed to end, a general
  // message is shown.
  if (to_queue) {
    if (const QString refused = JobRefusal(); !refused.isEmpty() || !ended) {
      dialogs_->Error(QString::fromUtf8("無法列印到 ") + printer.printerName() + ": " +
                      (refused.isEmpty() ? QString::fromUtf8("印表機無法完成列印工作。") : refused));
      return false;
    }
  }
  if (!file.commit()) {
    dialogs_->Error(QString::fromUtf8("無法列印到 ") + file.target() + ": " + QString::fromStdString(file.error()));
    return false;
  }
  return true;
}

QImage TForm1::PreviewBitmap() {
  const QPrinter& printer = Printer();
  // The width is fixed and the height follows from the printer's page size, so the bitmap has the
  // shape of the sheet.
  QImage bitmap(kPreviewWidth, PreviewHeight(printer.width(), printer.height()),
                QImage::Format_RGB32);
  bitmap.fill(Qt::white);
  if (editor_.DataSize() == 0) return bitmap;
  PrepareRenderer(bitmap.width(), bitmap.height());
  QPainter canvas(&bitmap);
  HexToCanvas1->DrawPage(canvas, 0, QStringLiteral("Page 1"), PrintHeader(),
                         editor_.DataSize() - 1);
  return bitmap;
}

void TForm1::PrintPreview1Click() {
  if (editor_.DataSize() == 0) return;
  dialogs_->ShowPreview(PreviewBitmap());
}

void TForm1::PrinterSetup1Click() { dialogs_->PrinterSetup(Printer()); }

void TForm1::Print1Click() {
  if (editor_.DataSize() > 0) PrintFile();
}

// close() leads to closeEvent, so leaving by the menu asks about unsaved changes just as closing
// the window does.
void TForm1::Exit1Click() { close(); }

void TForm1::closeEvent(QCloseEvent* event) {
  if (AskToSave()) event->accept();
  else event->ignore();
}

// ---------------------------------------------------------------- edit

void TForm1::Undo1Click() {
  // The enabled flag is brought up to date and then used as the guard, so the rule for when the
  // command is allowed stands once, in UpdateMenus. Copy, Cut, both pastes and the nibble commands
  // do the same.
  UpdateMenus();
  if (!Undo1->isEnabled()) return;
  editor_.Undo();
}

std::optional<std::string> TForm1::SelectedBytes() {
  if (!editor_.HasSelection()) return std::nullopt;
  std::int64_t length = editor_.SelEnd() - editor_.SelStart() + 1;
  // The limit is 16,777,216 bytes, which as hex text is 33,554,432 characters. Being over it and
  // having no selection both give nullopt, but only the first opens a dialog.
  if (length > kMaxClipboardBytes) {
    dialogs_->Error(QString::fromUtf8("選取的資料太多, 無法放進剪貼簿 (最多 %1 個位元組)。").arg(kMaxClipboardBytes));
    return std::nullopt;
  }
  return editor_.BufferFromFile(editor_.SelStart(), length);
}

void TForm1::Copy1Click() {
  UpdateMenus();
  if (!Copy1->isEnabled()) return;
  auto bytes = SelectedBytes();
  if (bytes) QApplication::clipboard()->setText(QString::fromStdString(BytesToHex(*bytes, false)));
}

void TForm1::Cut1Click() {
  UpdateMenus();
  if (!Cut1->isEnabled()) return;
  auto bytes = SelectedBytes();
  // Without the bytes nothing is deleted: a selection too large for the clipboard stays in the
  // data. The deletion comes after the clipboard has been set.
  if (!bytes) return;
  QApplication::clipboard()->setText(QString::fromStdString(BytesToHex(*bytes, false)));
  editor_.DeleteSelection();
}

void TForm1::Paste1Click() {
  UpdateMenus();
  if (!Paste1->isEnabled()) return;
  std::string bytes = HexToBytes(QApplication::clipboard()->text().toStdString(), false);
  // Text that yields no bytes leaves the selection alone instead of replacing it with nothing.
  if (!bytes.empty()) editor_.ReplaceSelection(bytes);
}

void TForm1::PasteText1Click() {
  UpdateMenus();
  if (!PasteText1->isEnabled()) return;
  QString refused;
  // Here the characters themselves become bytes, where Paste1Click reads them as hex digits: the
  // text "41" gives two bytes here and one there. refused collects the characters that have no
  // code.
  std::string bytes = HexEditor1->BytesOfText(QApplication::clipboard()->text(), &refused);
  // Half of the text would be something else than what was copied.
  if (!refused.isEmpty()) {
    dialogs_->Error(QString::fromUtf8("這些字沒有 Big5 字碼, 沒有貼上: ") + RefusedList(refused));
    return;
  }
  if (!bytes.empty()) editor_.ReplaceSelection(bytes);
}

void TForm1::InsertNibble1Click() {
  UpdateMenus();
  if (!InsertNibble1->isEnabled()) return;
  // In the character area there is no half to point at, so the first half of the byte is meant; in
  // the hex area Nibble() tells which half the cursor is on.
  bool high = editor_.InCharArea() || editor_.Nibble() == 0;
  editor_.InsertNibble(editor_.CursorPosition(), high);
}

void TForm1::DeleteNibble1Click() {
  UpdateMenus();
  if (!DeleteNibble1->isEnabled()) return;
  bool high = editor_.InCharArea() || editor_.Nibble() == 0;
  editor_.DeleteNibble(editor_.CursorPosition(), high);
}

void TForm1::Goto1Click() {
  if (editor_.DataSize() == 0) return;
  auto answer = dialogs_->InputBox(QString::fromUtf8("定點移動"),
                                   QString::fromUtf8("檔案位置 (以 \"0x\" 或 \"$\" 開頭為十六進位):"),
                                   number(editor_.CursorPosition()));
  if (!answer) return;
  std::int64_t value = ParseGotoAnswer(answer->toStdString());
  // The 0 takes the value as a position in the file; the two jumps pass 1, which counts from the
  // cursor. A position the core turns down leads to the message.
  if (!editor_.GotoPosition(value, 0, true)) dialogs_->Error(QString::fromUtf8("位置不正確"));
}

void TForm1::JumpAmount1Click() {
  auto answer = dialogs_->InputBox(QString::fromUtf8("移動間距"),
                                   QString::fromUtf8("輸入移動間距（單位：位元組）:"),
                                   number(jump_amount_));
  if (!answer) return;
  bool ok = false;
  qlonglong v = answer->trimmed().toLongLong(&ok);
  if (ok) jump_amount_ = v;
}

void TForm1::JumpForward1Click() {
  if (editor_.DataSize() > 0) editor_.GotoPosition(jump_amount_, 1, false);
}

void TForm1::JumpBackward1Click() {
  if (editor_.DataSize() > 0) editor_.GotoPosition(-jump_amount_, 1, false);
}

// Searches from start to the last byte and selects the match. Both callers pass translate as
// false, since Find1Click has already translated text in search_bytes_.
void TForm1::RunFind(std::int64_t start, bool translate) {
  std::int64_t m;
  {
    Hourglass busy;
    m = editor_.FindData(search_bytes_, translate && search_is_text_, search_ignore_case_,
                         editor_.DataSize() - 1, start);
  }
  if (m < 0) {
    dialogs_->Message(QString::fromUtf8("找不到資料。"));
    return;
  }
  // The selection is made from the last byte back to the first. A 4-byte match at 100 sets 103 and
  // then 100, so the moving end rests on the match's start, which is what FindNext1Click looks
  // for.
  editor_.SetSelStart(m + static_cast<std::int64_t>(search_bytes_.size()) - 1);
  editor_.SetSelEnd(m);
  last_match_ = m;
}

void TForm1::Find1Click() {
  if (editor_.DataSize() == 0) return;
  // Forgotten before the question is asked, so even after a cancelled dialog FindNext1Click starts
  // at the cursor.
  last_match_ = -1;
  search_ignore_case_ = false;
  auto answer = dialogs_->InputBox(QString::fromUtf8("搜尋"),
                                   QString::fromUtf8("\"t..\" 搜尋文字, \"T..\" 文字不分大小寫, 其他為十六進位數字"),
                                   search_text_);
  if (!answer || answer->isEmpty()) return;
  search_text_ = *answer;
  // The answer's characters as the data's bytes.
  QString refused;
  std::string raw = HexEditor1->BytesOfText(*answer, &refused);
  if (!refused.isEmpty() && (answer->startsWith('t') || answer->startsWith('T'))) {
    search_bytes_.clear();
    dialogs_->Error(QString::fromUtf8("這些字沒有 Big5 字碼, 沒有搜尋: ") + RefusedList(refused));
    return;
  }
  auto request = ParseFindAnswer(raw);
  if (!request) {
    // With the bytes cleared, FindNext1Click asks anew instead of repeating an older search.
    search_bytes_.clear();
    return;
  }
  if (request->padded) {
    // Padding an odd digit count shifts every byte by a nibble and searches
    // for something else than what was typed: say so instead.
    search_bytes_.clear();
    dialogs_->Error(QString::fromUtf8("十六進位的搜尋資料是奇數個數字。\r\n"
                                      "每個位元組請給兩個數字, 例如 41 42 04。"));
    return;
  }
  search_bytes_ = request->bytes;
  search_is_text_ = request->text;
  search_ignore_case_ = request->ignore_case;
  // Only text is translated; hex digits already stand for the stored bytes. Under ttEBCDIC the
  // answer "tA" turns 41 into C1, the code for A in the data.
  if (search_is_text_ && editor_.Translation() != ttAnsi) {
    TranslateFromAnsi(editor_.Translation(), reinterpret_cast<std::uint8_t*>(search_bytes_.data()),
                      search_bytes_.size());
  }
  // The stored bytes are translated already.
  RunFind(editor_.CursorPosition(), false);
}

void TForm1::FindNext1Click() {
  if (editor_.DataSize() == 0) return;
  if (search_bytes_.empty()) {
    Find1Click();
    return;
  }
  std::int64_t start = editor_.CursorPosition();
  // If the selection's moving end still rests on the last match, the search starts one byte
  // further on, so overlapping matches are found: 41 41 in 41 41 41 is met at 0 and then at 1. If
  // the user has moved away, it starts at the match itself and selects that one again.
  if (last_match_ >= 0) {
    start = last_match_;
    std::int64_t moving = editor_.SelAnchor() == editor_.SelStart() ? editor_.SelEnd()
                                                                    : editor_.SelStart();
    if (editor_.HasSelection() && moving == last_match_) start = last_match_ + 1;
  }
  RunFind(start, false);
}

void TForm1::ConvertFile1Click() {
  UpdateMenus();
  if (editor_.DataSize() == 0 || editor_.ReadOnlyView()) return;
  auto types = dialogs_->ConvertTypes(ConvertFile1->text());
  if (!types) return;
  // The order of the dialog's lists, not that of the menu: index 1 is ttDos8 here but ttASCII in
  // kTranslations.
  static const TTranslationType kListTypes[5] = {ttAnsi, ttDos8, ttASCII, ttMac, ttEBCDIC};
  if (types->first < 0 || types->first > 4 || types->second < 0 || types->second > 4) return;
  // Both ends are included, so without a selection the range is 0 to DataSize() - 1, which is why
  // empty data was turned away above.
  std::int64_t from = editor_.HasSelection() ? editor_.SelStart() : 0;
  std::int64_t to = editor_.HasSelection() ? editor_.SelEnd() : editor_.DataSize() - 1;
  if (!editor_.ConvertRange(from, to, kListTypes[types->second], kListTypes[types->first]))
    ReportRefusal();
}

// ---------------------------------------------------------------- view, help

void TForm1::Font1Click() {
  auto f = dialogs_->ChooseFont(HexEditor1->Font());
  if (f) HexEditor1->SetFont(*f);
}

void TForm1::GridLines1Click() { HexEditor1->SetGridLineWidth(HexEditor1->GridLineWidth() ? 0 : 1); }
void TForm1::Bookmarks1Click() { HexEditor1->SetShowMarkerColumn(!HexEditor1->ShowMarkerColumn()); }
void TForm1::SwapNibbles1Click() {
  editor_.SetSwapNibbles(!editor_.SwapNibbles());
}
void TForm1::MaskWhitespaces1Click() {
  HexEditor1->SetMaskWhiteSpaces(!HexEditor1->MaskWhiteSpaces());
}
void TForm1::FixedSize1Click() { editor_.SetNoSizeChange(!editor_.NoSizeChange()); }

void TForm1::ReadOnlyMode1Click() {
  if (read_only_locked_) return;
  // Only the view is switched; ReadOnly, which decides whether Save may write the file, is left
  // alone.
  editor_.SetReadOnlyView(!editor_.ReadOnlyView());
}

void TForm1::About1Click() {
  dialogs_->Message(QString::fromUtf8(kProgramTitle) + QString::fromUtf8("\r\n版本 1.0"));
}

}  // namespace octrune
