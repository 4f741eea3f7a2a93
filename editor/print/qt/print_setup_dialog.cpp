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

#include "editor/print/font_list.h"
#include "editor/print/print_setup.h"
#include "editor/print/qt/print_dialogs.h"
#include "editor/print/qt/qt_text.h"
#include "editor/xml/big5_text.h"

namespace {

QComboBox* combo(int id, bool editable) {
  auto* c = new QComboBox;
  c->setObjectName(QString::number(id));
  c->setEditable(editable);
  if (editable) c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

QLineEdit* edit(int id, int length) {
  auto* e = new QLineEdit;
  e->setObjectName(QString::number(id));
  e->setMaxLength(length);
  return e;
}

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

const char* const kOrientations[4] = {"VV", "VH", "HV", "HH"};
const char* const kFormats[4] = {"WORD", "DOS", "PROGRAM", "USER"};

}  // namespace

PrintSetupDialog::PrintSetupDialog(const std::string& printer_entry, QWidget* parent)
    : QDialog(parent), printer_entry_(printer_entry) {
  setObjectName("QX_PRINT_SETUP");
  setWindowTitle(QString::fromUtf8("列印設定"));
  auto* layout = new QGridLayout(this);

  auto* paper = new QGroupBox(QString::fromUtf8("紙張"));
  auto* pg = new QGridLayout(paper);
  paper_[0] = radio("系統", 1148);
  paper_[1] = radio("中一刀 (w8.5,  h5.5) 英吋", 1147);
  paper_[2] = radio("支票　 (w17.5, h8.5)公分", 1149);
  paper_[3] = radio("自訂", 1150);
  papers_ = combo(1060, false);
  papers_->view()->setMinimumWidth(200);
  width_ = edit(1110, 11);
  height_ = edit(1107, 11);
  pg->addWidget(paper_[0], 0, 0);
  pg->addWidget(papers_, 0, 1, 1, 4);
  pg->addWidget(paper_[1], 1, 0, 1, 5);
  pg->addWidget(paper_[2], 2, 0, 1, 5);
  pg->addWidget(paper_[3], 3, 0);
  pg->addWidget(label("寬"), 3, 1);
  pg->addWidget(width_, 3, 2);
  pg->addWidget(label("高"), 3, 3);
  pg->addWidget(height_, 3, 4);
  pg->addWidget(label("公分"), 3, 5);
  for (int i = 0; i < 4; ++i) connect(paper_[i], &QRadioButton::clicked, this, [this, i] { paper_chosen(i); });
  layout->addWidget(paper, 0, 0);

  auto* margins = new QGroupBox(QString::fromUtf8("邊界(公分)"));
  auto* mg = new QGridLayout(margins);
  const char* sides[4] = {"上", "下", "左", "右"};
  const int side_ids[4] = {1050, 1056, 1049, 1057};
  for (int i = 0; i < 4; ++i) {
    margins_[i] = edit(side_ids[i], 31);
    mg->addWidget(label(sides[i]), i / 2, (i % 2) * 2);
    mg->addWidget(margins_[i], i / 2, (i % 2) * 2 + 1);
  }
  layout->addWidget(margins, 0, 1);

  auto* number = new QGroupBox;
  auto* ng = new QGridLayout(number);
  number_ = new QCheckBox(QString::fromUtf8("簡易頁碼"));
  number_->setObjectName("1055");
  number_position_ = combo(1059, false);
  number_style_ = combo(1062, false);
  number_size_ = combo(1077, true);
  number_font_ = combo(1064, true);
  number_before_ = edit(1068, 31);
  number_after_ = edit(1070, 31);
  ng->addWidget(number_, 0, 0);
  ng->addWidget(label("位置"), 1, 0);
  ng->addWidget(number_position_, 1, 1);
  ng->addWidget(label("樣式"), 1, 2);
  ng->addWidget(number_style_, 1, 3);
  ng->addWidget(label("大小"), 2, 0);
  ng->addWidget(number_size_, 2, 1);
  ng->addWidget(label("字型"), 2, 2);
  ng->addWidget(number_font_, 2, 3);
  ng->addWidget(label("前接"), 3, 0);
  ng->addWidget(number_before_, 3, 1);
  ng->addWidget(label("後接"), 3, 2);
  ng->addWidget(number_after_, 3, 3);
  connect(number_, &QCheckBox::clicked, this, &PrintSetupDialog::enable_number_fields);
  layout->addWidget(number, 1, 0);

  auto* orientation = new QGroupBox(QString::fromUtf8("方向"));
  auto* og = new QGridLayout(orientation);
  orientation_[0] = radio("紙直放\n字不轉", 1255);
  orientation_[1] = radio("紙直放\n字轉", 1058);
  orientation_[2] = radio("紙橫放\n字不轉", 1061);
  orientation_[3] = radio("紙橫放\n字轉", 1063);
  for (int i = 0; i < 4; ++i) {
    og->addWidget(orientation_[i], i / 2, i % 2);
    connect(orientation_[i], &QRadioButton::clicked, this, [this, i] {
      for (int j = 0; j < 4; ++j) orientation_[j]->setChecked(j == i);
    });
  }
  layout->addWidget(orientation, 1, 1);

  auto* font = new QGroupBox(QString::fromUtf8("預設字型"));
  auto* fg = new QGridLayout(font);
  font_ = combo(1051, true);
  size_ = combo(1250, true);
  line_spacing_ = combo(1087, true);
  char_spacing_ = combo(1088, true);
  fg->addWidget(label("字型"), 0, 0);
  fg->addWidget(font_, 0, 1);
  fg->addWidget(label("字型大小"), 0, 2);
  fg->addWidget(size_, 0, 3);
  fg->addWidget(label("行距/點"), 1, 0);
  fg->addWidget(line_spacing_, 1, 1);
  fg->addWidget(label("字距/點"), 1, 2);
  fg->addWidget(char_spacing_, 1, 3);
  layout->addWidget(font, 2, 0);

  auto* format = new QGroupBox(QString::fromUtf8("格式："));
  auto* fmg = new QGridLayout(format);
  format_[0] = radio("Word Like", 1251);
  format_[1] = radio("DOS Like", 1252);
  format_[2] = radio("程式碼(自動加行號)", 1253);
  format_[3] = radio("自訂", 1254);
  for (int i = 0; i < 4; ++i) {
    fmg->addWidget(format_[i], i / 2, i % 2);
    connect(format_[i], &QRadioButton::clicked, this, [this, i] { choose_format(kFormats[i]); });
  }
  layout->addWidget(format, 2, 1);

  auto* other = new QGridLayout;
  tray_ = combo(1067, true);
  frame_ = combo(1085, true);
  scale_ = combo(1065, false);
  QPushButton* scale_help = button("?", 1202);
  title_ = new QCheckBox(QString::fromUtf8("自動標題"));
  title_->setObjectName("1089");
  title_font_ = combo(1066, true);
  QPushButton* title_help = button("?", 1203);
  other->addWidget(label("紙匣"), 0, 0);
  other->addWidget(tray_, 0, 1);
  other->addWidget(label("加頁框"), 0, 2);
  other->addWidget(frame_, 0, 3);
  other->addWidget(label("列印比例"), 1, 0);
  other->addWidget(scale_, 1, 1);
  other->addWidget(scale_help, 1, 2);
  other->addWidget(title_, 2, 0);
  other->addWidget(title_font_, 2, 1);
  other->addWidget(title_help, 2, 2);
  layout->addLayout(other, 3, 0, 1, 2);
  connect(title_, &QCheckBox::clicked, this, [this](bool on) { title_font_->setEnabled(on); });
  connect(scale_help, &QPushButton::clicked, this, [this] {
    QMessageBox::information(this, windowTitle(), QString::fromUtf8("DPI是指DOS時代文件鍵入時所用印表機的解析度"));
  });
  connect(title_help, &QPushButton::clicked, this, [this] {
    QMessageBox::information(this, windowTitle(),
                             QString::fromUtf8("會自動將檔案前幾行當成標題，直到下一個空白行為止，並自動放大、居中"));
  });

  auto* buttons = new QHBoxLayout;
  QPushButton* fonts = button("字體對應", 1046);
  QPushButton* follow = button("設定跟\n隨文件", 1083);
  QPushButton* read = button("解析文件\n之設定", 1086);
  QPushButton* ok = button("確定", 1);
  QPushButton* cancel = button("取消", 2);
  for (QPushButton* b : {fonts, follow, read, ok, cancel}) buttons->addWidget(b);
  layout->addLayout(buttons, 4, 0, 1, 2);
  connect(fonts, &QPushButton::clicked, this, [this] {
    if (font_map_dialog) font_map_dialog();
    activateWindow();
  });
  connect(follow, &QPushButton::clicked, this, &PrintSetupDialog::follow_document);
  connect(read, &QPushButton::clicked, this, &PrintSetupDialog::read_document);
  connect(ok, &QPushButton::clicked, this, [this] {
    if (confirm()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The fixed lists, then the setting.
  load_print_setup(form_, printer_entry_);
  for (const PrinterPaper& p : form_.papers) papers_->addItem(from_big5(p.name));
  for (const PrinterBin& b : form_.bins) tray_->addItem(from_big5(b.name));
  add_items(size_, font_size_list());
  add_items(line_spacing_, line_spacing_list());
  add_items(char_spacing_, char_spacing_list());
  add_items(number_size_, number_size_list());
  add_items(number_position_, number_position_list());
  add_items(number_style_, number_style_list());
  add_items(scale_, scale_list());
  frame_->addItem(QString::fromUtf8("無"));
  for (const FrameEntry& f : form_.frames.frames) frame_->addItem(from_big5(f.name));
  for (QComboBox* box : {font_, number_font_, title_font_}) fill_fonts(box);
  fill();
}

void PrintSetupDialog::fill() {
  const PrintSetupForm& f = form_;
  for (int i = 0; i < 4; ++i) paper_[i]->setChecked(i == f.paper);
  for (int i = 1; i < 4; ++i) paper_[i]->setEnabled(f.fanfold);
  if (f.paper_index >= 0) papers_->setCurrentIndex(f.paper_index);
  width_->setText(from_big5(f.width));
  height_->setText(from_big5(f.height));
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
  for (int i = 0; i < 4; ++i)
    if (paper_[i]->isChecked()) f.paper = static_cast<PrintSetupForm::Paper>(i);
  f.paper_index = papers_->currentIndex();
  f.width = to_big5(width_->text());
  f.height = to_big5(height_->text());
  for (int i = 0; i < 4; ++i) f.margins[i] = to_big5(margins_[i]->text());
  f.page_number = number_->isChecked();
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
  for (int i = 0; i < 4; ++i) paper_[i]->setChecked(i == which);
  papers_->setEnabled(which == PrintSetupForm::SYSTEM);
  width_->setEnabled(which == PrintSetupForm::CUSTOM);
  height_->setEnabled(which == PrintSetupForm::CUSTOM);
  if (which == PrintSetupForm::CUSTOM) height_->setFocus();
}

void PrintSetupDialog::enable_number_fields() {
  const bool on = number_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{number_position_, number_style_, number_size_, number_font_,
                                                    number_before_, number_after_})
    w->setEnabled(on);
}

void PrintSetupDialog::choose_format(const std::string& format) {
  collect();
  apply_format_preset(form_, format);
  fill();
}

bool PrintSetupDialog::confirm() {
  collect();
  if (save_print_setup(form_, printer_entry_)) return true;
  QMessageBox::warning(this, windowTitle(), QString::fromUtf8("有些設定無法寫入 printer.xml"));
  return false;
}

void PrintSetupDialog::follow_document() {
  collect();
  write_setup_into_document(form_, printer_entry_);
}

void PrintSetupDialog::read_document() {
  collect();
  if (read_document_page_format(form_)) fill();
}
