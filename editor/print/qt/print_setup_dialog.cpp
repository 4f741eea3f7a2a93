/*
 * Edits the page setup of one printer entry through form_, the copy that stands between the
 * widgets and the engine. Static tables describe the fields; the constructor builds them, finds
 * them again by object name, loads form_ and calls fill. fill copies form_ into the widgets and
 * collect copies the widgets back. Each action that hands form_ to the engine runs collect first,
 * so that typed values are not lost, and fill follows where the engine may have changed the form.
 * confirm saves the setup, while follow_document writes it into the document.
 */
#include <QAbstractItemView>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <span>

#include "common/qt/dialog_keys.h"
#include "editor/print/font_list.h"
#include "editor/print/print_setup.h"
#include "editor/print/qt/print_dialogs.h"
#include "editor/print/qt/qt_text.h"
#include "editor/xml/big5_text.h"

namespace {

// Editable boxes come from typed_combo_box; a plain one limits the user to its rows.
QComboBox* combo(int id, bool editable) {
  QComboBox* c = editable ? typed_combo_box() : new QComboBox;
  c->setObjectName(QString::number(id));
  return c;
}

// An Edit entry in the tables must give a length: the default of 0 in Field would let nothing be
// typed.
QLineEdit* edit(int id, int length) {
  auto* e = new QLineEdit;
  e->setObjectName(QString::number(id));
  e->setMaxLength(length);
  return e;
}

// Auto-exclusive is off because Qt refuses to uncheck the checked button of an exclusive set, and
// fill must be able to clear them all. The price is that a click can uncheck a checked button or
// leave two checked, so the click handlers put the whole set right.
QRadioButton* radio(const char* text, int id) {
  auto* r = new QRadioButton(QString::fromUtf8(text));
  r->setObjectName(QString::number(id));
  r->setAutoExclusive(false);
  return r;
}

QPushButton* button(const char* text, int id) {
  auto* b = new QPushButton(QString::fromUtf8(text));
  b->setObjectName(QString::number(id));
  b->setAutoDefault(false);
  return b;
}

QLabel* label(const char* text) { return new QLabel(QString::fromUtf8(text)); }

// The installed faces, Chinese ones first, in a list that drops down wide.
void fill_fonts(QComboBox* box) {
  add_items(box, font_list_entries(0));
  box->view()->setMinimumWidth(160);
}

// The order is that of orientation_ and format_: fill, collect and the click handlers use one
// index for the button and its code, so orientation_[2] stands for "HV".
const char* const kOrientations[4] = {"VV", "VH", "HV", "HH"};
const char* const kFormats[4] = {"WORD", "DOS", "PROGRAM", "USER"};

enum class Kind { Label, Radio, Check, Combo, EditableCombo, Edit, Button };

// One field of the dialog and its place in its grid. id is its object name
// (0 for a label); length bounds an edit.
struct Field {
  // The kind decides which members count: a label uses its text alone, a combo its id, and an edit
  // its id and length. make_field ignores the rest.
  Kind kind;
  const char* text;
  int id;
  int row, column, rows = 1, columns = 1;
  int length = 0;
};

// The numbers after the id are row, column, row span, column span and length. Field 1110 with 3,
// 2, 1, 1, 11 thus sits in row 3, column 2, takes one cell and accepts 11 characters.
constexpr Field kPaperFields[] = {
    {Kind::Radio, "系統", 1148, 0, 0},
    {Kind::Combo, nullptr, 1060, 0, 1, 1, 4},
    {Kind::Radio, "中一刀 (w8.5,  h5.5) 英吋", 1147, 1, 0, 1, 5},
    {Kind::Radio, "支票　 (w17.5, h8.5)公分", 1149, 2, 0, 1, 5},
    {Kind::Radio, "自訂", 1150, 3, 0},
    {Kind::Label, "寬", 0, 3, 1},
    {Kind::Edit, nullptr, 1110, 3, 2, 1, 1, 11},
    {Kind::Label, "高", 0, 3, 3},
    {Kind::Edit, nullptr, 1107, 3, 4, 1, 1, 11},
    {Kind::Label, "公分", 0, 3, 5},
};

// Rows here follow the screen. The index of a margin in the form comes from margin_ids in the
// constructor, so moving an entry here does not change which margin it edits.
constexpr Field kMarginFields[] = {
    {Kind::Label, "上", 0, 0, 0}, {Kind::Edit, nullptr, 1050, 0, 1, 1, 1, 31},
    {Kind::Label, "下", 0, 0, 2}, {Kind::Edit, nullptr, 1056, 0, 3, 1, 1, 31},
    {Kind::Label, "左", 0, 1, 0}, {Kind::Edit, nullptr, 1049, 1, 1, 1, 1, 31},
    {Kind::Label, "右", 0, 1, 2}, {Kind::Edit, nullptr, 1057, 1, 3, 1, 1, 31},
};

// The check box 1055 governs the six input fields after it; a field added here must also be added
// to enable_number_fields to follow it.
constexpr Field kNumberFields[] = {
    {Kind::Check, "簡易頁碼", 1055, 0, 0},
    {Kind::Label, "位置", 0, 1, 0}, {Kind::Combo, nullptr, 1059, 1, 1},
    {Kind::Label, "樣式", 0, 1, 2}, {Kind::Combo, nullptr, 1062, 1, 3},
    {Kind::Label, "大小", 0, 2, 0}, {Kind::EditableCombo, nullptr, 1077, 2, 1},
    {Kind::Label, "字型", 0, 2, 2}, {Kind::EditableCombo, nullptr, 1064, 2, 3},
    {Kind::Label, "前接", 0, 3, 0}, {Kind::Edit, nullptr, 1068, 3, 1, 1, 1, 31},
    {Kind::Label, "後接", 0, 3, 2}, {Kind::Edit, nullptr, 1070, 3, 3, 1, 1, 31},
};

constexpr Field kOrientationFields[] = {
    {Kind::Radio, "紙直放\n字不轉", 1255, 0, 0}, {Kind::Radio, "紙直放\n字轉", 1058, 0, 1},
    {Kind::Radio, "紙橫放\n字不轉", 1061, 1, 0}, {Kind::Radio, "紙橫放\n字轉", 1063, 1, 1},
};

constexpr Field kFontFields[] = {
    {Kind::Label, "字型", 0, 0, 0},    {Kind::EditableCombo, nullptr, 1051, 0, 1},
    {Kind::Label, "字型大小", 0, 0, 2}, {Kind::EditableCombo, nullptr, 1250, 0, 3},
    {Kind::Label, "行距/點", 0, 1, 0},  {Kind::EditableCombo, nullptr, 1087, 1, 1},
    {Kind::Label, "字距/點", 0, 1, 2},  {Kind::EditableCombo, nullptr, 1088, 1, 3},
};

constexpr Field kFormatFields[] = {
    {Kind::Radio, "Word Like", 1251, 0, 0}, {Kind::Radio, "DOS Like", 1252, 0, 1},
    {Kind::Radio, "程式碼(自動加行號)", 1253, 1, 0}, {Kind::Radio, "自訂", 1254, 1, 1},
};

// An id has to be unique within this dialog only. PrintDialog also has buttons 1202 and 1203, but
// field searches from the setup dialog downwards and does not meet them.
constexpr Field kOtherFields[] = {
    {Kind::Label, "紙匣", 0, 0, 0},     {Kind::EditableCombo, nullptr, 1067, 0, 1},
    {Kind::Label, "加頁框", 0, 0, 2},   {Kind::EditableCombo, nullptr, 1085, 0, 3},
    {Kind::Label, "列印比例", 0, 1, 0}, {Kind::Combo, nullptr, 1065, 1, 1},
    {Kind::Button, "?", 1202, 1, 2},
    {Kind::Check, "自動標題", 1089, 2, 0}, {Kind::EditableCombo, nullptr, 1066, 2, 1},
    {Kind::Button, "?", 1203, 2, 2},
};

// A grid of fields and its place in the dialog: in a group box (titled or
// not), or, when not boxed, laid out bare.
struct Group {
  // A boxed group with a null title still gets a frame, without a heading. An unboxed group
  // ignores its title.
  bool boxed;
  const char* title;
  std::span<const Field> fields;
  int row, column, rows = 1, columns = 1;
};

// The groups fill rows 0 to 2 in two columns, and the last spans both in row 3. The button row is
// fixed at row 4 in the constructor, so a group added below must move it.
const Group kGroups[] = {
    {true, "紙張", kPaperFields, 0, 0},
    {true, "邊界(公分)", kMarginFields, 0, 1},
    {true, nullptr, kNumberFields, 1, 0},
    {true, "方向", kOrientationFields, 1, 1},
    {true, "預設字型", kFontFields, 2, 0},
    {true, "格式：", kFormatFields, 2, 1},
    {false, nullptr, kOtherFields, 3, 0, 1, 2},
};

// The buttons along the bottom, left to right.
constexpr Field kButtons[] = {
    {Kind::Button, "字體對應", 1046, 0, 0},
    {Kind::Button, "設定跟\n隨文件", 1083, 0, 1},
    {Kind::Button, "解析文件\n之設定", 1086, 0, 2},
    {Kind::Button, "確定", 1, 0, 3},
    {Kind::Button, "取消", 2, 0, 4},
};

// The widget is returned without a parent. It gets one from the layout it is added to, and the
// dialog then owns and deletes it.
QWidget* make_field(const Field& f) {
  switch (f.kind) {
    case Kind::Label: return label(f.text);
    case Kind::Radio: return radio(f.text, f.id);
    case Kind::Check: {
      auto* c = new QCheckBox(QString::fromUtf8(f.text));
      c->setObjectName(QString::number(f.id));
      return c;
    }
    case Kind::Combo: return combo(f.id, false);
    case Kind::EditableCombo: return combo(f.id, true);
    case Kind::Edit: return edit(f.id, f.length);
    case Kind::Button: return button(f.text, f.id);
  }
  return nullptr;
}

// The field of that id, once the layout holds it.
template <class W>
W* field(const QWidget& dialog, int id) {
  // The result is null when no widget has the id or when its class is not W: asking for 1060 as a
  // QLineEdit finds nothing, since it is a combo box. Callers use the pointer unchecked, so the
  // tables and the lookups must agree in id and kind.
  return dialog.findChild<W*>(QString::number(id));
}

}  // namespace

PrintSetupDialog::PrintSetupDialog(const std::string& printer_entry, QWidget* parent)
    : QDialog(parent), printer_entry_(printer_entry) {
  setObjectName("QX_PRINT_SETUP");
  enter_presses_focused_button(this);
  setWindowTitle(QString::fromUtf8("列印設定"));
  auto* layout = new QGridLayout(this);
  for (const Group& g : kGroups) {
    QGroupBox* box = nullptr;
    if (g.boxed) box = g.title ? new QGroupBox(QString::fromUtf8(g.title)) : new QGroupBox;
    auto* grid = box ? new QGridLayout(box) : new QGridLayout;
    for (const Field& f : g.fields) grid->addWidget(make_field(f), f.row, f.column, f.rows, f.columns);
    // A box brings its fields into the dialog as its children; for a bare grid, addLayout gives
    // them the dialog as parent. The lookups by id below work only after this step.
    if (box) layout->addWidget(box, g.row, g.column, g.rows, g.columns);
    else layout->addLayout(grid, g.row, g.column, g.rows, g.columns);
  }
  auto* buttons = new QHBoxLayout;
  for (const Field& f : kButtons) buttons->addWidget(make_field(f));
  layout->addLayout(buttons, 4, 0, 1, 2);

  // The position in this list is the PrintSetupForm::Paper value, since collect casts the index to
  // it. It differs from the numeric order of the ids.
  const int paper_ids[4] = {1148, 1147, 1149, 1150};
  // Top, bottom, left, right: the order of form_.margins.
  const int margin_ids[4] = {1050, 1056, 1049, 1057};
  const int orientation_ids[4] = {1255, 1058, 1061, 1063};
  const int format_ids[4] = {1251, 1252, 1253, 1254};
  for (int i = 0; i < 4; ++i) {
    paper_[i] = field<QRadioButton>(*this, paper_ids[i]);
    margins_[i] = field<QLineEdit>(*this, margin_ids[i]);
    orientation_[i] = field<QRadioButton>(*this, orientation_ids[i]);
    format_[i] = field<QRadioButton>(*this, format_ids[i]);
  }
  papers_ = field<QComboBox>(*this, 1060);
  width_ = field<QLineEdit>(*this, 1110);
  height_ = field<QLineEdit>(*this, 1107);
  number_ = field<QCheckBox>(*this, 1055);
  number_position_ = field<QComboBox>(*this, 1059);
  number_style_ = field<QComboBox>(*this, 1062);
  number_size_ = field<QComboBox>(*this, 1077);
  number_font_ = field<QComboBox>(*this, 1064);
  number_before_ = field<QLineEdit>(*this, 1068);
  number_after_ = field<QLineEdit>(*this, 1070);
  font_ = field<QComboBox>(*this, 1051);
  size_ = field<QComboBox>(*this, 1250);
  line_spacing_ = field<QComboBox>(*this, 1087);
  char_spacing_ = field<QComboBox>(*this, 1088);
  tray_ = field<QComboBox>(*this, 1067);
  frame_ = field<QComboBox>(*this, 1085);
  scale_ = field<QComboBox>(*this, 1065);
  title_ = field<QCheckBox>(*this, 1089);
  title_font_ = field<QComboBox>(*this, 1066);
  papers_->view()->setMinimumWidth(200);

  for (int i = 0; i < 4; ++i) {
    connect(paper_[i], &QRadioButton::clicked, this, [this, i] { paper_chosen(i); });
    connect(orientation_[i], &QRadioButton::clicked, this, [this, i] {
      // Clicking the button that is already checked unchecks it, so the clicked one is set again
      // here as the others are cleared.
      for (int j = 0; j < 4; ++j) orientation_[j]->setChecked(j == i);
    });
    connect(format_[i], &QRadioButton::clicked, this, [this, i] { choose_format(kFormats[i]); });
  }
  connect(number_, &QCheckBox::clicked, this, &PrintSetupDialog::enable_number_fields);
  connect(title_, &QCheckBox::clicked, this, [this](bool on) { title_font_->setEnabled(on); });
  connect(field<QPushButton>(*this, 1202), &QPushButton::clicked, this, [this] {
    QMessageBox::information(this, windowTitle(), QString::fromUtf8("DPI是指DOS時代文件鍵入時所用印表機的解析度"));
  });
  connect(field<QPushButton>(*this, 1203), &QPushButton::clicked, this, [this] {
    QMessageBox::information(this, windowTitle(),
                             QString::fromUtf8("會自動將檔案前幾行當成標題，直到下一個空白行為止，並自動放大、居中"));
  });
  connect(field<QPushButton>(*this, 1046), &QPushButton::clicked, this, [this] {
    // The hook is empty until install_print_dialogs has run; the button then does nothing but
    // activate this window.
    if (font_map_dialog) font_map_dialog();
    activateWindow();
  });
  connect(field<QPushButton>(*this, 1083), &QPushButton::clicked, this, &PrintSetupDialog::follow_document);
  connect(field<QPushButton>(*this, 1086), &QPushButton::clicked, this, &PrintSetupDialog::read_document);
  connect(field<QPushButton>(*this, 1), &QPushButton::clicked, this, [this] {
    // A failed save leaves the dialog open with the user's values still in it.
    if (confirm()) accept();
  });
  connect(field<QPushButton>(*this, 2), &QPushButton::clicked, this, &QDialog::reject);

  // The fixed lists, then the setting.
  load_print_setup(form_, printer_entry_);
  // The papers, trays and frames come from form_, so it is loaded before these lists are filled. A
  // row in the paper box equals the index in form_.papers, which paper_index relies on.
  for (const PrinterPaper& p : form_.papers) papers_->addItem(from_big5(p.name));
  for (const PrinterBin& b : form_.bins) tray_->addItem(from_big5(b.name));
  add_items(size_, font_size_list());
  add_items(line_spacing_, line_spacing_list());
  add_items(char_spacing_, char_spacing_list());
  add_items(number_size_, number_size_list());
  add_items(number_position_, number_position_list());
  add_items(number_style_, number_style_list());
  add_items(scale_, scale_list());
  // This entry for no frame puts the real frames one row later than in form_.frames. That does no
  // harm because fill and collect handle the frame by its text, not by its row.
  frame_->addItem(QString::fromUtf8("無"));
  for (const FrameEntry& f : form_.frames.frames) frame_->addItem(from_big5(f.name));
  for (QComboBox* box : {font_, number_font_, title_font_}) fill_fonts(box);
  // Comes last because it selects among the rows added above.
  fill();
}

// Copies form_ into the widgets. Setting them from code emits no clicked signal, so the enabling
// that clicks would bring about is done here by hand.
void PrintSetupDialog::fill() {
  const PrintSetupForm& f = form_;
  for (int i = 0; i < 4; ++i) paper_[i]->setChecked(i == f.paper);
  // The system paper at index 0 is always on offer; the other three can be picked only when the
  // form reports fanfold.
  for (int i = 1; i < 4; ++i) paper_[i]->setEnabled(f.fanfold);
  // A negative index means that no listed paper is known, and the box keeps its row.
  if (f.paper_index >= 0) papers_->setCurrentIndex(f.paper_index);
  width_->setText(from_big5(f.width));
  height_->setText(from_big5(f.height));
  // Enables the fields that belong to the paper. For an own size it also moves the focus to the
  // height, so a refill after a preset or a document read does so too.
  paper_chosen(f.paper);
  for (int i = 0; i < 4; ++i) margins_[i]->setText(from_big5(f.margins[i]));
  number_->setChecked(f.page_number);
  show_value(number_position_, f.number_position);
  show_value(number_style_, f.number_style);
  show_value(number_size_, f.number_size);
  show_value(number_font_, f.number_font);
  number_before_->setText(from_big5(f.number_before));
  number_after_->setText(from_big5(f.number_after));
  enable_number_fields();
  // A code outside the table checks no button, and collect would then read it back as "VV"; an
  // unknown format likewise comes back as "WORD".
  for (int i = 0; i < 4; ++i) orientation_[i]->setChecked(f.orientation == kOrientations[i]);
  for (int i = 0; i < 4; ++i) format_[i]->setChecked(f.format == kFormats[i]);
  show_value(font_, f.font);
  show_value(size_, f.size);
  show_value(line_spacing_, f.line_spacing);
  show_value(char_spacing_, f.char_spacing);
  show_value(tray_, f.tray);
  show_value(frame_, f.frame);
  show_value(scale_, f.scale);
  title_->setChecked(f.auto_title);
  show_value(title_font_, f.title_font);
  title_font_->setEnabled(f.auto_title);
}

void PrintSetupDialog::collect() {
  PrintSetupForm& f = form_;
  // If no paper button is checked the form keeps its earlier paper; if two are, the later one
  // wins.
  for (int i = 0; i < 4; ++i)
    if (paper_[i]->isChecked()) f.paper = static_cast<PrintSetupForm::Paper>(i);
  // This is -1 when the paper box has no selection, which fill accepts.
  f.paper_index = papers_->currentIndex();
  f.width = to_big5(width_->text());
  f.height = to_big5(height_->text());
  for (int i = 0; i < 4; ++i) f.margins[i] = to_big5(margins_[i]->text());
  f.page_number = number_->isChecked();
  // Fields that are disabled are read as well, so switching page numbers or the title off keeps
  // their values for later.
  f.number_position = combo_text(number_position_);
  f.number_style = combo_text(number_style_);
  f.number_size = combo_text(number_size_);
  f.number_font = combo_text(number_font_);
  f.number_before = to_big5(number_before_->text());
  f.number_after = to_big5(number_after_->text());
  f.orientation = "VV";
  for (int i = 0; i < 4; ++i)
    if (orientation_[i]->isChecked()) f.orientation = kOrientations[i];
  f.format = "WORD";
  for (int i = 0; i < 4; ++i)
    if (format_[i]->isChecked()) f.format = kFormats[i];
  f.font = combo_text(font_);
  f.size = combo_text(size_);
  f.line_spacing = combo_text(line_spacing_);
  f.char_spacing = combo_text(char_spacing_);
  f.tray = combo_text(tray_);
  f.frame = combo_text(frame_);
  f.scale = combo_text(scale_);
  f.auto_title = title_->isChecked();
  f.title_font = combo_text(title_font_);
}

void PrintSetupDialog::paper_chosen(int which) {
  // Leaves exactly one paper button checked, even after a click that unchecked the chosen one.
  for (int i = 0; i < 4; ++i) paper_[i]->setChecked(i == which);
  papers_->setEnabled(which == PrintSetupForm::SYSTEM);
  width_->setEnabled(which == PrintSetupForm::CUSTOM);
  height_->setEnabled(which == PrintSetupForm::CUSTOM);
  if (which == PrintSetupForm::CUSTOM) height_->setFocus();
}

void PrintSetupDialog::enable_number_fields() {
  const bool on = number_->isChecked();
  // The element type is spelled out because combo boxes and edits have different pointer types,
  // from which the compiler could not deduce a common one.
  for (QWidget* w : std::initializer_list<QWidget*>{number_position_, number_style_, number_size_, number_font_,
                                                    number_before_, number_after_})
    w->setEnabled(on);
}

void PrintSetupDialog::choose_format(const std::string& format) {
  // Right after a click the old format button may still be checked beside the new one. Going from
  // "USER" to "WORD", collect stores "USER" because the later index wins, so the preset is chosen
  // by the argument and not by form_.format. fill then sets the buttons from the form.
  collect();
  apply_format_preset(form_, format);
  fill();
}

bool PrintSetupDialog::confirm() {
  collect();
  // The warning appears when the engine reports failure, and the false result keeps the OK handler
  // from closing the dialog.
  if (save_print_setup(form_, printer_entry_)) return true;
  QMessageBox::warning(this, windowTitle(), QString::fromUtf8("有些設定無法寫入 printer.xml"));
  return false;
}

// Sends the values now on screen into the document, saved or not. The dialog stays open, and the
// printer's stored setup is left to confirm.
void PrintSetupDialog::follow_document() {
  collect();
  write_setup_into_document(form_, printer_entry_);
}

void PrintSetupDialog::read_document() {
  // Collecting first means that form members the document does not set come back from fill as the
  // user left them. When the read returns false, the widgets are not touched.
  collect();
  if (read_document_page_format(form_)) fill();
}
