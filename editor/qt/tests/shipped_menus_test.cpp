// Every item of the shipped menu bar (MENU.LST and scrivane.m2d), every
// toolbar button and the menu bar's four buttons, chosen in the real window
// as a user would, with each dialog, prompt and file chooser answered: each
// must do what its label says (a file opens, a name is written, a dialog
// shows, a mode or the text changes). An item that does nothing fails; an
// item of the shipped files missing from the table below fails too.
//
// Companion programs (print, mail, hex editor, terminal) are stand-ins in a
// program folder of the test's own that note each start.
#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "editor/command/interpreter.h"
#include "editor/command/key_codes.h"
#include "editor/core/system_variables.h"
#include "editor/document/document_ring.h"
#include "editor/document/current_line.h"
#include "editor/document/marks.h"
#include "editor/links/document_links.h"
#include "editor/links/save_quit.h"
#include "editor/menus/menu_model.h"
#include "editor/menus/toolbar.h"
#include "editor/qt/qt_menus.h"
#include "editor/qt/tests/named_keys.h"
#include "editor/qt/tests/window_fixture.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/text_windows.h"
#include "platform/codec.h"
#include "platform/folders.h"

using namespace window_test;

namespace {

// What an item is seen to do (a row may name several: any one will do).
enum Effect : unsigned {
  TEXT = 1,        // the document's text changed
  CURSOR = 2,      // the cursor moved (or went between text and command line)
  DOCUMENT = 4,    // another document is current, or one opened or closed
  DIALOG = 8,      // a dialog, box, menu or list showed
  MODE = 16,       // a mode, margin, window split or setting changed
  MARK = 32,       // a mark was set or cleared
  MESSAGE = 64,    // the message line says something new
  PROGRAM = 128,   // a companion program was started
  FILE = 256,      // a file in the test's folder was written
  CLIPBOARD = 512,
  PROMPT = 1024,   // the editor asked for keys (a prompt or a list in cells)
};

// One item: what runs it, what the test does first, the keys that answer
// a prompt in the cells ("\r" Enter, "\x1b" Esc, "\x02" Right arrow), and
// the effect its label promises.
struct Item {
  std::string id;       // the test's name
  std::string label;    // the label as shipped (UTF-8), or the toolbar tip
  std::string command;  // the bar item's macro, "toolbar N", "frame N"
  const char* setup;    // macro run before
  const char* keys;     // answers to prompts in the cells
  unsigned effect;
  bool ctrl = false;    // clicked with Ctrl held
};

std::ostream& operator<<(std::ostream& out, const Item& item) { return out << item.id; }

constexpr const char* kText =
    "alpha beta\r\n  (gamma) 12\r\ndelta     30\r\nepsilon zeta eta\r\n  theta\r\n";

// A prepared state most rows start from, as macro text.
constexpr const char* kTyped = "[cursor data][top][begin line]'x'";
constexpr const char* kTwoDocs = "[e b.txt][cursor data]'b'[prev file][cursor data]";
constexpr const char* kMarkLine = "[cursor data][top][mark line]";
constexpr const char* kMarkNumbers = "[cursor data][line 2][column 11][mark block][line 3][column 12][mark block]";
constexpr const char* kMarkBlock = "[cursor data][line 2][column 3][mark block][line 4][column 6][mark block]";
constexpr const char* kMid = "[cursor data][line 4][column 9]";
constexpr const char* kBox = "[cursor data][line 1][column 1][mark block][line 4][column 20][mark block][draw box][unmark]";

const std::vector<Item>& items() {
  static const std::vector<Item> all = [] {
    std::vector<Item> rows = {
        // 檔案
        {"FileNew", "開新檔案", "[icon_new]", "", "", DOCUMENT},
        {"FileOpen", "開啟舊檔", "[opendlg]", "", "", DOCUMENT | DIALOG},
        {"FileRecent", "最近開啟的檔案", "[recent file]", "", "", DIALOG | MESSAGE},
        {"FileNext", "下一個檔案", "[e]", kTwoDocs, "", DOCUMENT},
        {"FilePrevious", "上一個檔案", "[prev file]", kTwoDocs, "", DOCUMENT},
        {"FileSave", "存檔", "[save]", kTyped, "", FILE},
        {"FileSaveAll", "全部存檔", "[all save]", "[e b.txt]'b'[prev file][cursor data]'x'", "", FILE},
        {"FileSaveAs", "另存新檔", "[saveasdlg]", kTyped, "", FILE | DIALOG},
        {"FilePreview", "預覽列印", "[preview]", "", "", PROGRAM | DIALOG},
        {"FilePrint", "列印", "[printdialog]", "", "", DIALOG},
        {"FileMail", "郵寄文件", "[maildoc]", "", "", PROGRAM | DIALOG},
        {"FileExplorer", "檔案總管", "[dir]", "", "", DOCUMENT},
        {"FileSaveMark", "標記存成檔案", "[savemarkdlg]", kMarkLine, "", FILE | DIALOG},
        {"FileClose", "關閉檔案", "[quit]", kTwoDocs, "", DOCUMENT},
        // 編輯
        {"EditUndo", "復原", "[undo]", kTyped, "", TEXT},
        {"EditRedo", "重做", "[redo]", "[cursor data][top]'x'[undo]", "", TEXT},
        {"EditCut", "剪下", "[cut clipboard]", kMarkLine, "", TEXT | CLIPBOARD},
        {"EditCopy", "複製", "[copy clipboard]", kMarkLine, "", CLIPBOARD},
        {"EditPaste", "貼上", "[paste clipboard]", "[cursor data][top][mark line][copy clipboard][unmark]", "", TEXT},
        {"EditMarkAll", "全選", "[markall]", "[cursor data]", "", MARK},
        {"EditInsertLine", "插入一行", "[insert line]", "[cursor data]", "", TEXT},
        {"EditDeleteLine", "刪除一行", "[delete line]", "[cursor data]", "", TEXT},
        {"EditUndeleteLine", "救回刪除的行", "[undelete line]", "[cursor data][delete line]", "", TEXT},
        {"EditJoin", "接行", "[join]", "[cursor data][top][end line]", "", TEXT},
        {"EditSplit", "分行", "[split]", kMid, "", TEXT},
        {"EditEraseToEnd", "刪到行尾", "[erase end line]", kMid, "", TEXT},
        {"EditEraseToStart", "刪到行首", "[erase begin line]", kMid, "", TEXT},
        {"EditInsertMode", "插入 / 取代模式", "[insert toggle]", "", "", MODE},
        // 搜尋
        {"SearchFind", "尋找字串", "[search]", "", "", DIALOG},
        {"SearchReplace", "替代字串", "[replace]", "", "", DIALOG},
        {"SearchNext", "找下一個", "[find next]", "[cursor data][/delta/][top]", "", CURSOR},
        {"SearchPrevious", "找上一個", "[find prev]", "[cursor data][bottom][end line][/alpha/*r][bottom]", "", CURSOR},
        {"SearchGotoFound", "到找到的行", "[goto found line]", "[cursor data][top][l/eta/*r][e .SEARCH][line 2]", "", CURSOR | DOCUMENT},
        {"SearchTop", "到檔案開頭", "[top]", "[cursor data][bottom]", "", CURSOR},
        {"SearchBottom", "到檔案結尾", "[bottom]", "[cursor data]", "", CURSOR},
        {"SearchLine", "到第幾行", "[input 行號：][line %Input]", "[cursor data]", "3\r", CURSOR},
        {"SearchMatch", "找對應括號", "[right bracket]", "[cursor data][line 2][column 3]", "", CURSOR},
        {"SearchHelp", "說明游標處的字", "[help]", "[cursor data][top]", "", DOCUMENT | DIALOG | MESSAGE},
        // 區塊
        {"BlockMarkLine", "標記行", "[mark line]", "[cursor data]", "", MARK},
        {"BlockMarkBlock", "標記方塊", "[mark block]", "[cursor data]", "", MARK},
        {"BlockMarkChar", "標記字元", "[mark char]", "[cursor data]", "", MARK},
        {"BlockMarkWord", "標記一個字", "[mark word]", "[cursor data]", "", MARK},
        {"BlockUnmark", "取消標記", "[unmark]", kMarkLine, "", MARK},
        {"BlockCopy", "複製標記", "[copy mark]", "[cursor data][top][mark line][down][down]", "", TEXT},
        {"BlockMove", "搬移標記", "[move mark]", "[cursor data][top][mark line][down][down]", "", TEXT},
        {"BlockDelete", "刪除標記", "[delete mark]", kMarkLine, "", TEXT},
        {"BlockOverlay", "覆蓋方塊", "[overlay block]", "[cursor data][top][mark block][right][right][mark block][line 4][column 1]", "", TEXT},
        {"BlockFill", "填滿標記", "[fill]", kMarkBlock, "#\r", TEXT},
        {"BlockUpper", "大寫", "[uppercase]", kMarkLine, "", TEXT},
        {"BlockLower", "小寫", "[lowercase]", "[cursor data][top]'ABC'[mark line]", "", TEXT},
        {"BlockCapitalize", "字首大寫", "[capitalize]", kMarkLine, "", TEXT},
        {"BlockShiftLeft", "左移", "[shift left]", kMarkBlock, "", TEXT},
        {"BlockShiftRight", "右移", "[shift right]", kMarkBlock, "", TEXT},
        {"BlockShiftUp", "上移", "[shift up]", kMarkBlock, "", TEXT},
        {"BlockShiftDown", "下移", "[shift down]", kMarkBlock, "", TEXT},
        {"BlockSum", "加總", "[sum][message %CalResult]", kMarkNumbers, "", MESSAGE | DIALOG},
        {"BlockAverage", "平均", "[avg][message %CalResult]", kMarkNumbers, "", MESSAGE | DIALOG},
        // 格式
        {"FormatLeft", "靠左邊界", "[adjust 1]", "[cursor data][set margins 1 40 1][line 2][mark line]", "", TEXT},
        {"FormatRight", "靠右邊界", "[adjust 2]", "[cursor data][set margins 1 40 1][top][mark line]", "", TEXT},
        {"FormatCentre", "邊界置中", "[adjust 3]", "[cursor data][set margins 1 40 1][top][mark line]", "", TEXT},
        {"FormatAlign", "對齊", "[adjust]", "[cursor data][top]", "", DIALOG | PROMPT},
        {"FormatAlignChar", "對齊字元設定", "[setadjust]", "", "", DIALOG},
        {"FormatLeftMargin", "左邊界", "[left margin]", "[cursor data][set margins 5 40 3][top][end line]", "", CURSOR},
        {"FormatRightMargin", "右邊界", "[right margin]", "[cursor data][set margins 5 40 3][top]", "", CURSOR},
        {"FormatParagraphMargin", "段落縮排", "[paragraph margin]", "[cursor data][set margins 5 40 3][top][end line]", "", CURSOR},
        {"FormatIndent", "縮排", "[indent]", "[cursor data][set margins 5 40 3][line 2][column 3]", "", MODE | TEXT | CURSOR},
        {"FormatMarginsOn", "開啟邊界", "[set margins on]", "[set margins off]", "", MODE},
        {"FormatMarginsOff", "關閉邊界", "[set margins off]", "[set margins on]", "", MODE},
        {"FormatReflow", "重排段落", "[reflow]", "[cursor data][top][set margins 1 8 1]", "", TEXT},
        {"FormatForceReflow", "強迫重排", "[force reflow]", "[cursor data][top][set margins 1 8 1][set autoreflow on]", "", TEXT},
        {"FormatNextHeader", "下一個段落標題", "[next paraheader]\"%String\"", "[cursor data][top]", "", TEXT},
        {"FormatSort", "排序", "[sort]", "[cursor data][top][mark line][bottom][mark line]", "", TEXT},
        {"FormatToVertical", "橫式轉直式", "[htov]", "[cursor data]", "", DOCUMENT},
        {"FormatToHorizontal", "直式轉橫式", "[vtoh]", "[cursor data][htov]", "", DOCUMENT},
        {"FormatCentreLine", "行置中", "[center line]", "[cursor data][repeat 40][insert line][end][bottom]", "", CURSOR},
        // 畫線
        {"DrawMode", "畫線模式", "[draw]", "[cursor data][line 5][end line]", "\x02\x02\x1b", TEXT | PROMPT},
        {"DrawSelectBorder", "選擇框線", "[select border]", "[cursor data]", "\x1b", DIALOG | PROMPT},
        {"DrawBox", "畫方框", "[draw box]", "[cursor data][top][mark block][line 3][column 8][mark block]", "", TEXT},
        {"DrawEraseBox", "清除方框", "[erase box]", "[cursor data][line 1][column 1][mark block][line 3][column 8][mark block][draw box]", "", TEXT},
        {"DrawHorizontal", "畫橫線", "[draw hline]", "[cursor data][line 5][column 10][mark block][column 16][mark block]", "", TEXT},
        {"DrawVertical", "畫直線", "[draw vline]", "[cursor data][line 1][column 18][mark block][line 4][mark block]", "", TEXT},
        {"DrawWiderColumn", "加寬表格欄", "[enlarge hgrid]", kBox, "", TEXT},
        {"DrawTallerRow", "加高表格列", "[enlarge vgrid]", kBox, "", TEXT},
        {"DrawClearText", "清除文字", "[clear char]", "[cursor data][top][mark block][line 2][column 5][mark block]", "", TEXT},
        {"DrawClearGrid", "清除格線", "[clear grid]", "[cursor data][line 1][column 1][mark block][line 3][column 8][mark block][draw box]", "", TEXT},
        // 視窗
        {"WindowSplit", "分割視窗", "[split screen]", "", "", MODE},
        {"WindowNext", "下一個視窗", "[next window]", "[split screen][e b.txt]", "", DOCUMENT | CURSOR | MODE},
        {"WindowZoom", "放大視窗", "[zoom window]", "[split screen]", "", MODE},
        {"WindowRedraw", "重畫螢幕", "[redraw]", "", "", TEXT},  // checked on the cells below
        {"WindowCommandToggle", "命令列 / 文字", "[command toggle]", "[cursor data]", "", CURSOR},
        {"WindowHistory", "命令列記錄", "[command history]", "", "\x1b", PROMPT | DIALOG},
        // 工具
        {"ToolsCalculate", "計算", "[input 算式：][cal %Input]", "", "6*7\r", MESSAGE | PROMPT},
        {"ToolsRunMacro", "執行巨集檔", "[input 巨集檔：][m %Input]", "[cursor data]", "", TEXT},  // keys: the macro file
        {"ToolsKeyList", "按鍵定義一覽", "[e .KEYDEFS]", "", "", DOCUMENT},
        {"ToolsInputMethod", "選擇輸入法", "[selectimm]", "", "", DIALOG},
        {"ToolsInputCode", "查詢輸入碼", "[immdic]", "", "", DIALOG | MESSAGE},
        {"ToolsHexEditor", "十六進位編輯", "[eb %FullName]", "", "", PROGRAM},
        {"ToolsShell", "命令視窗", "[dos]", "", "", PROGRAM},
        // 說明
        {"HelpTopics", "說明主題", "[popupmenu help.pop]", "", "", DIALOG},
        {"HelpKeys", "按鍵說明", "[contexthelp]", "[cursor data][top]'[save] '[top][column 2]", "", DOCUMENT | DIALOG},
        {"HelpAbout", "關於", "[message Scrivane 文書編輯器]", "", "", MESSAGE},
        // The toolbar.
        {"ToolNew", "開新檔", "toolbar 1001", "", "", DOCUMENT},
        {"ToolOpen", "開啟檔案", "toolbar 1002", "", "", DOCUMENT | DIALOG},
        {"ToolRecent", "開啟近檔", "toolbar 1003", "", "", DIALOG | MESSAGE},
        {"ToolSave", "存檔", "toolbar 1004", kTyped, "", FILE},
        {"ToolSaveAs", "加Ctrl為另存新檔", "toolbar 1004", kTyped, "", FILE | DIALOG, true},
        {"ToolCut", "剪下", "toolbar 1005", kMarkLine, "", TEXT | CLIPBOARD},
        {"ToolCopy", "複製", "toolbar 1006", kMarkLine, "", CLIPBOARD},
        {"ToolPaste", "貼上", "toolbar 1007", "[cursor data][top][mark line][copy clipboard][unmark]", "", TEXT},
        {"ToolSearch", "尋找字串", "toolbar 1008", "", "", DIALOG},
        {"ToolReplace", "替代字串", "toolbar 1009", "", "", DIALOG},
        {"ToolNext", "找下一個字串", "toolbar 1010", "[cursor data][/delta/][top]", "", CURSOR},
        {"ToolPreview", "預覽列印", "toolbar 1011", "", "", PROGRAM | DIALOG},
        {"ToolPrint", "列印", "toolbar 1012", "", "", DIALOG},
        {"ToolFax", "傳真", "toolbar 1040", "", "", DIALOG},
        {"ToolTable", "表格編輯", "toolbar 1013", kBox, "", MODE},
        {"ToolVertical", "直打/橫打", "toolbar 1015", "[cursor data]", "", MODE},
        {"ToolSum", "加總/計算", "toolbar 1044", kMarkNumbers, "", MESSAGE | DIALOG},
        {"ToolItems", "項目編輯", "toolbar 1045", "", "", MODE},
        {"ToolShiftLeft", "外推", "toolbar 1046", kMarkBlock, "", TEXT},
        {"ToolShiftRight", "內縮", "toolbar 1047", kMarkBlock, "", TEXT},
        {"ToolRecord", "記錄", "toolbar 1016", "", "", MODE},
        {"ToolExplorer", "檔案總管", "toolbar 1018", "", "", MODE},
        {"ToolUp", "上移", "toolbar 1041", "[dir]", "", DOCUMENT | TEXT},
        {"ToolFtp", "FTP", "toolbar 1048", "", "", DIALOG},
        {"ToolWord", "轉成WORD格式", "toolbar 1021", "", "", DIALOG},
        {"ToolProofer", "Quorvel", "toolbar 1022", "", "", MODE | MESSAGE | DIALOG},
        // The menu bar's buttons, rightmost first.
        {"FrameClose", "關閉檔案", "frame 0", kTwoDocs, "", DOCUMENT},
        {"FrameNext", "下一個檔案", "frame 1", kTwoDocs, "", DOCUMENT},
        {"FrameDirectory", "目錄", "frame 2", "", "", DOCUMENT},
        {"FramePrevious", "上一個檔案", "frame 3", kTwoDocs, "", DOCUMENT},
    };
    // The ten user buttons run keys nobody defined yet: each says so.
    for (int n = 1; n <= 10; ++n)
      rows.push_back({"ToolUser" + std::to_string(n), "自定工具 " + std::to_string(n), "toolbar " + std::to_string(1029 + n), "",
                      "", MESSAGE | DIALOG});
    return rows;
  }();
  return all;
}

std::string variable(const char* name) {
  SystemVariable* row = find_system_variable(name);
  if (!row) return "?";
  read_system_variable(*row);
  return row->type == 'S' ? row->text : std::to_string(row->number);
}

std::string document_text(Document& doc) {
  std::string text;
  for (int n = 0; n < doc.line_count; ++n) text += read_line_text(doc, n) + "\n";
  return text;
}

// The files of a folder with their sizes and times.
std::string folder_state(const fs::path& dir) {
  std::ostringstream out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
    if (!e.is_regular_file(ec) || e.path().filename() == "started.log") continue;
    out << e.path().string() << ' ' << e.file_size(ec) << ' '
        << e.last_write_time(ec).time_since_epoch().count() << '\n';
  }
  return out.str();
}

struct Snapshot {
  std::string text, name, cursor, modes, mark, message, files, clipboard;
  int documents = 0;
  std::size_t programs = 0;
};

class ShippedMenusTest : public EditorWindowTest, public ::testing::WithParamInterface<Item> {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    // The program folder: the build's, with stand-ins for the companions.
    programs_ = dir_ / "programs";
    fs::create_directories(programs_);
    for (const auto& e : fs::directory_iterator(SCRIVANE_BIN_DIR)) {
      const std::string name = e.path().filename().string();
      if (name == "prentis" || name == "postrel" || name == "octrune") continue;
      fs::create_symlink(e.path(), programs_ / name);
    }
    log_ = dir_ / "started.log";
    for (const char* name : {"prentis", "postrel", "octrune", "x-terminal-emulator"}) {
      const fs::path p = programs_ / name;
      std::ofstream(p) << "#!/bin/sh\necho \"$0 $*\" >> '" << log_.string() << "'\n";
      fs::permissions(p, fs::perms::owner_all);
    }
    platform::set_program_folder(programs_);
    QGuiApplication::clipboard()->clear();
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    ::setenv("PATH", (programs_.string() + ":" + saved_path_).c_str(), 1);
    std::ofstream(file_, std::ios::binary) << kText;
    std::ofstream(dir_ / "b.txt", std::ios::binary) << "bee\r\n";
    std::ofstream(dir_ / "other.txt", std::ios::binary) << "other file\r\n";
    std::ofstream(dir_ / "run.pro", std::ios::binary) << "[top][begin line]'MACRO'";
    open_target_ = (dir_ / "other.txt").string();
    save_target_ = (dir_ / "saved_as.txt").string();
    ::chdir(dir_.c_str());
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    EditorWindowTest::TearDown();
  }

  Snapshot snapshot() {
    Snapshot s;
    Document* doc = current_document;
    if (doc) {
      commit_current_line();
      s.text = document_text(*doc);
      s.name = doc->name;
      s.cursor = std::to_string(doc->current_line) + ":" + std::to_string(doc->cursor_column) + ":" +
                 std::to_string(doc->flags & DOC_IN_COMMAND_LINE) + ":" + std::to_string(doc->command_column) + ":" +
                 std::to_string(doc->cursor_row);
    }
    s.documents = document_count;
    for (const char* v : {"ReplaceMode", "Margins", "Lmargin", "Rmargin", "Pmargin", "WindowType", "Vtyping", "InNormal",
                          "WorkView", "InRecord", "AutoItem", "InProofer", "Input"})
      s.modes += std::string(v) + "=" + variable(v) + ";";
    s.modes += "split=" + std::to_string(split_state) + ";";
    s.mark = variable("Mark") + variable("MarkType") + ":" + variable("MarkTop") + ":" + variable("MarkBottom");
    s.message = row_text(status_geometry.third_row, cell_screen.columns) +
                row_text(status_geometry.message_row, cell_screen.columns);
    s.files = folder_state(dir_);
    s.clipboard = variable("Clipboard");
    s.programs = started_count();
    return s;
  }
  std::size_t started_count() const {
    std::ifstream log(log_);
    std::size_t n = 0;
    for (std::string line; std::getline(log, line);) ++n;
    return n;
  }

  // Answers what the item opens, noting what showed: a file dialog gets
  // the chosen file, an input box the keys' text, other dialogs and
  // menus are closed; a prompt in the cells gets the keys one by one, then
  // Esc (nothing may wait for ever).
  void watch_and_answer(const Item& item, const std::string& keys) {
    std::size_t next_key = 0;
    watcher_.setInterval(15);
    QObject::connect(&watcher_, &QTimer::timeout, [this, keys, next_key]() mutable {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        if (qobject_cast<QMessageBox*>(modal)) return;  // the box closer answers and counts it
        seen_ += std::string(modal->metaObject()->className()) + " ";
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
          // The name typed in as a user would: the dialog may still be
          // reading its folder, which a selection would wait for.
          const std::string& name = files->acceptMode() == QFileDialog::AcceptSave ? save_target_ : open_target_;
          if (auto* edit = files->findChild<QLineEdit*>("fileNameEdit")) edit->setText(QString::fromStdString(name));
          else files->selectFile(QString::fromStdString(name));
          QMetaObject::invokeMethod(files, "accept");
        } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
          std::string text = keys;
          if (!text.empty() && text.back() == '\r') text.pop_back();
          input->setTextValue(QString::fromStdString(text));
          input->accept();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
          dialog->reject();
        } else {
          modal->close();
        }
        return;
      }
      if (QWidget* popup = QApplication::activePopupWidget()) {
        for (QMenu* top : front_end_menus()->top_menus())
          if (popup == top) return;  // the bar's own menu, dropped down to choose from
        seen_ += std::string(popup->metaObject()->className()) + " ";
        popup->close();
        return;
      }
      if (in_key_read == 0) return;
      prompted_ = true;
      if (is_popup_open()) seen_ += "cells ";
      QWidget* edit = frame_->edit_window();
      if (next_key >= keys.size()) {
        QTest::keyClick(edit, Qt::Key_Escape);
        return;
      }
      const char c = keys[next_key++];
      if (c == '\r') QTest::keyClick(edit, Qt::Key_Return);
      else if (c == '\x1b') QTest::keyClick(edit, Qt::Key_Escape);
      else if (c == '\x02') QTest::keyClick(edit, Qt::Key_Right);
      else QTest::keyClicks(edit, QString(QChar(c)));
    });
    watcher_.start();
    (void)item;
  }

  // Runs the item as the user would: the menu dropped down and the item
  // chosen (false when it is missing or greyed), or the button clicked.
  bool run_item(const Item& item) {
    if (item.command.rfind("toolbar ", 0) == 0) {
      QAction* action = front_end_menus()->toolbar_action(std::stoi(item.command.substr(8)));
      if (!action || !action->isEnabled()) return false;
      if (item.ctrl) QTest::keyPress(frame_->edit_window(), Qt::Key_Control, Qt::ControlModifier);
      action->trigger();
      if (item.ctrl) QTest::keyRelease(frame_->edit_window(), Qt::Key_Control, Qt::NoModifier);
      return true;
    }
    if (item.command.rfind("frame ", 0) == 0) {
      auto* button = frame_->menuBar()->findChild<QToolButton*>("frame_button_" + QString::fromStdString(item.command.substr(6)));
      if (!button) return false;
      button->click();
      return true;
    }
    const MenuItemRecord* record = nullptr;
    for (const MenuItemRecord& r : bar_records)
      if (r.used && r.macro.substr(0, r.macro.find_last_not_of(' ') + 1) == platform::utf8_to_big5(item.command))
        record = &r;
    if (!record) return false;
    // The menus drop down first: their state macros run (and the first
    // menu is made again).
    for (QMenu* top : front_end_menus()->top_menus()) {
      top->popup(QPoint(0, 0));
      QApplication::processEvents();
      top->hide();
    }
    QAction* action = front_end_menus()->menu_action(record->id);
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
  }

  fs::path programs_, log_;
  std::string saved_path_, open_target_, save_target_;
  std::string seen_;
  bool prompted_ = false;
  QTimer watcher_;
};

TEST_P(ShippedMenusTest, DoesWhatItsLabelSays) {
  const Item& item = GetParam();
  open({file_});
  to_text();
  std::string keys = item.keys;
  if (std::string(item.id) == "ToolsRunMacro") keys = (dir_ / "run.pro").string() + "\r";
  if (*item.setup) {
    // Nothing the preparation opens may wait for an answer.
    watch_and_answer(item, "");
    run_macro(item.setup);
    watcher_.stop();
    watcher_.disconnect();
    seen_.clear();
    prompted_ = false;
    error_number = 0;
    QTest::keyClick(frame_->edit_window(), Qt::Key_Right);  // the states follow after a key
    QTest::keyClick(frame_->edit_window(), Qt::Key_Left);
  }
  // The redraw shows the document again over cells something else wrote.
  if (item.command == "[redraw]") paint_cells_direct("XXXXX", 5, 0, 0, 7);
  const std::size_t boxes_before = boxes_->texts.size();
  std::set<QWidget*> windows_before;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) windows_before.insert(w);
  const Snapshot before = snapshot();
  watch_and_answer(item, keys);
  ASSERT_TRUE(run_item(item)) << item.label << ": not in the shipped menus, or greyed";
  QApplication::processEvents();
  watcher_.stop();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && !windows_before.count(w) && w != frame_ && !qobject_cast<QMenu*>(w)) {
      seen_ += std::string(w->metaObject()->className()) + " ";
      w->close();
    }
  }
  // Saving all ends the editor as the command does: only the files tell.
  if (item.command == "[all save]" && editor_exited) {
    EXPECT_NE(folder_state(dir_), before.files);
    return;
  }
  ASSERT_FALSE(editor_exited) << item.label << " ended the editor";
  // A started program notes itself a moment later.
  for (int waited = 0; (item.effect & PROGRAM) && waited < 3000 && started_count() <= before.programs; waited += 20)
    QTest::qWait(20);
  const Snapshot after = snapshot();

  unsigned seen = 0;
  if (after.text != before.text) seen |= TEXT;
  if (after.cursor != before.cursor) seen |= CURSOR;
  if (after.name != before.name || after.documents != before.documents) seen |= DOCUMENT;
  if (!seen_.empty() || boxes_->texts.size() > boxes_before) seen |= DIALOG;
  if (after.modes != before.modes) seen |= MODE;
  if (after.mark != before.mark) seen |= MARK;
  if (after.message != before.message) seen |= MESSAGE;
  if (after.programs > before.programs) seen |= PROGRAM;
  if (after.files != before.files) seen |= FILE;
  if (after.clipboard != before.clipboard) seen |= CLIPBOARD;
  if (prompted_) seen |= PROMPT;
  if (item.command == "[redraw]") {
    seen &= ~TEXT;
    if (row_text(0, 5) == "alpha") seen |= TEXT;
  }
  EXPECT_NE(seen & item.effect, 0u) << item.label << " (" << item.command << ") did nothing it says: seen " << seen
                                    << ", wanted one of " << item.effect << "; dialogs: " << seen_
                                    << "; message: " << after.message << "; boxes: " << (boxes_->texts.empty() ? "" : boxes_->texts.back());

  // Open and Save As do it with the file chosen.
  if (std::string(item.id) == "FileOpen" || std::string(item.id) == "ToolOpen") {
    EXPECT_EQ(current_document->name, open_target_);
  }
  if (std::string(item.id) == "FileSaveAs" || std::string(item.id) == "ToolSaveAs") {
    EXPECT_EQ(current_document->name, save_target_);
    EXPECT_FALSE(current_document->flags & DOC_MODIFIED);
    std::ifstream saved(save_target_, std::ios::binary);
    std::string first;
    std::getline(saved, first);
    EXPECT_EQ(first, "xalpha beta\r");
  }
}

INSTANTIATE_TEST_SUITE_P(Items, ShippedMenusTest, ::testing::ValuesIn(items()),
                         [](const ::testing::TestParamInfo<Item>& info) { return std::string(info.param.id); });

// Every item of the shipped menu files and every toolbar button has its row
// above: nothing shipped goes untried.
TEST_F(EditorWindowTest, EveryShippedItemAndButtonIsInTheTable) {
  platform::set_program_folder(SCRIVANE_BIN_DIR);
  open({file_});
  std::set<std::string> listed;
  for (const Item& item : items()) listed.insert(platform::utf8_to_big5(item.command));
  int bar_items = 0;
  for (const MenuItemRecord& r : bar_records) {
    if (!r.used || r.macro == "[null]") continue;
    ++bar_items;
    const std::string macro = r.macro.substr(0, r.macro.find_last_not_of(' ') + 1);
    EXPECT_TRUE(listed.count(macro)) << "menu item without a row: " << macro;
  }
  EXPECT_GE(bar_items, 100);
  for (const ToolbarButton& b : toolbar_buttons()) {
    if (b.kind == ToolbarButton::SEPARATOR) continue;
    EXPECT_TRUE(listed.count("toolbar " + std::to_string(b.id))) << "button without a row: " << b.id;
  }
}

// Open with Cancel leaves everything as it was; so does Save As.
TEST_F(EditorWindowTest, CancelledOpenAndSaveAsDoNothing) {
  platform::set_program_folder(SCRIVANE_BIN_DIR);
  std::ofstream(file_, std::ios::binary) << kText;
  open({file_});
  to_text();
  run_macro("[cursor data]'x'");
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [] {
    if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  cancel.start(15);
  const std::string name = current_document->name;
  const int documents = document_count;
  run_macro("[opendlg]");
  EXPECT_EQ(current_document->name, name);
  EXPECT_EQ(document_count, documents);
  run_macro("[saveasdlg]");
  EXPECT_EQ(current_document->name, name);
  EXPECT_TRUE(current_document->flags & DOC_MODIFIED);
  EXPECT_EQ(error_number, 0);
  std::ifstream kept(file_, std::ios::binary);
  std::string first;
  std::getline(kept, first);
  EXPECT_EQ(first, "alpha beta\r");
}

}  // namespace

namespace {

// Every key the window names, after a tab in a menu item or in brackets in
// a toolbar tip, does what the item or button does: pressed in the window,
// it runs the same commands as choosing the item. Each command only notes
// that it ran, so nothing opens or changes meanwhile.
TEST_F(EditorWindowTest, EveryKeyTheWindowNamesDoesWhatItsItemDoes) {
  platform::set_program_folder(SCRIVANE_BIN_DIR);
  open({file_});
  to_text();
  const std::vector<NamedKey> named = keys_the_window_names(front_end_menus());
  const int menu_keys = static_cast<int>(std::count_if(named.begin(), named.end(), [](const NamedKey& n) { return n.in_menu; }));
  // The desktop's undo and redo are named on their items; the toolbar
  // names its keys (Ctrl-Enter, F2, Alt-S, Alt-R, Alt-N, F11, F7, Alt-T,
  // Ctrl-Alt-F7, Ctrl-\, Ctrl-Alt-W, w-up, w-down).
  const auto names = [&](const char* key) {
    return std::any_of(named.begin(), named.end(), [&](const NamedKey& n) { return n.key == key; });
  };
  std::string listed;
  for (const NamedKey& n : named) listed += n.key.toStdString() + " ";
  EXPECT_TRUE(names("Ctrl-Z") && names("Ctrl-Y")) << "undo and redo show no key; named: " << listed;
  EXPECT_GE(static_cast<int>(named.size()) - menu_keys, 13);
  // A mark and a clipboard with text: the cut, copy and paste buttons are
  // offered, as their keys are.
  run_macro("[top][mark line][copy clipboard]");
  front_end_after_input();

  const NotedCommands noted;
  std::vector<std::string>& commands_run = NotedCommands::run;
  Velnor* edit = frame_->edit_window();
  for (const NamedKey& n : named) {
    LabelledKey key;
    ASSERT_TRUE(parse_key_label(n.key, key)) << n.label.toStdString();
    commands_run.clear();
    press(edit, key);
    const std::vector<std::string> by_key = commands_run;
    commands_run.clear();
    // A greyed item (nothing to undo yet) is chosen all the same.
    if (n.in_menu) front_end_command(n.action->data().toInt());
    else n.action->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(commands_run.empty()) << n.label.toStdString() << ": the item ran no command";
    EXPECT_EQ(by_key, commands_run) << n.label.toStdString() << ": the key " << n.key.toStdString()
                                    << " does something else";
    error_number = 0;
  }
}

}  // namespace
