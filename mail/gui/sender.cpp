/*
 * Keeps the sender identities of the settings file and settles which one a send uses.
 * LoadIdentities reads the list, ShowIdentity copies one entry into the fields and takes a
 * snapshot, and SaveChanges compares the fields with that snapshot before it writes through
 * WriteIdentity and loads the list again. The fields are the result: after ChooseIdentity returns
 * true, Chosen reads the identity from them. The section "who am i" holds the identities, while
 * the key "who am i" in "setup" names the default one.
 */
#include "sender.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <functional>
#include <vector>

#include "mail/app/startup.h"
#include "mail/core/header_value.h"
#include "platform/profile.h"

namespace postrel {

namespace {
// The sizes are compared first because std::equal reads as many bytes from b as a has. The casts
// matter for Big5 bytes of 0x80 and above: tolower is undefined for a negative char.
bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

TfmSender::TfmSender(Program& program, QWidget* parent) : QDialog(parent), program_(program) {
  setObjectName(QStringLiteral("TfmSender"));
  setWindowTitle(QStringLiteral("多重身份設定"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edName = new QLineEdit(this);
  edName->setMaxLength(40);
  cbNames = new QComboBox(this);
  edReply = new QLineEdit(this);
  edReply->setMaxLength(40);
  memSign = new QPlainTextEdit(this);
  memSign->setLineWrapMode(QPlainTextEdit::NoWrap);
  form->addRow(QStringLiteral("身分識別:"), edName);
  form->addRow(QString(), cbNames);
  form->addRow(QStringLiteral("回信地址:"), edReply);
  form->addRow(QStringLiteral("簽名:"), memSign);
  layout->addLayout(form);
  chkDefault = new QCheckBox(QStringLiteral("設為預設身分"), this);
  chkAsk = new QCheckBox(QStringLiteral("每次發信都先詢問身分"), this);
  chkAsk->setChecked(true);
  layout->addWidget(chkDefault);
  layout->addWidget(chkAsk);
  // The three rows stand in one place, one seen at a time. Their buttons
  // are all one width and stand in fixed slots, so a button never takes
  // the place of another when the rows change: 關閉 stays where it was
  // after 儲存, and a second click there never lands on 刪除. An empty
  // caption leaves its slot empty.
  std::vector<std::pair<QHBoxLayout*, QPushButton*>> button_slots;
  // Buttons are created here but placed later, since their common width is known only once all
  // three rows exist. An empty caption is recorded as a null button, which later becomes a gap.
  auto make_row = [&](std::initializer_list<std::pair<QString, std::function<void()>>> buttons) {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    for (const auto& [caption, fn] : buttons) {
      QPushButton* b = nullptr;
      if (!caption.isEmpty()) {
        b = new QPushButton(caption, row);
        b->setObjectName(caption);
        // Push buttons in a QDialog are auto-default, so without this Enter in a text field could
        // click one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, fn);
      }
      button_slots.emplace_back(h, b);
    }
    layout->addWidget(row);
    return row;
  };
  rowOps = make_row({{QStringLiteral("新增"), [this] { btnAddClick(); }},
                     {QStringLiteral("修改"), [this] { btnEditClick(); }},
                     {QStringLiteral("刪除"), [this] { btnDeleteClick(); }},
                     {QStringLiteral("關閉"), [this] { reject(); }}});
  rowConfirm = make_row({{QStringLiteral("儲存"), [this] { btnSaveClick(); }},
                         {QStringLiteral("取消"), [this] { btnCancelClick(); }},
                         {QString(), {}},
                         {QStringLiteral("關閉"), [this] { reject(); }}});
  rowChoice = make_row({{QStringLiteral("開始發送"), [this] { accept(); }},
                        {QStringLiteral("取消發送"), [this] { reject(); }}});
  int slot_width = 0;
  for (const auto& [row, button] : button_slots)
    if (button) slot_width = std::max(slot_width, button->sizeHint().width());
  QHBoxLayout* last_row = nullptr;
  for (const auto& [row, button] : button_slots) {
    if (button) {
      button->setFixedWidth(slot_width);
      row->addWidget(button);
    } else {
      row->addSpacing(slot_width);
    }
    // The slots are listed row by row, so a change of row means the previous one is complete. The
    // stretch goes behind its buttons and keeps them packed to one side; the last row gets its own
    // after the loop.
    if (last_row && last_row != row) last_row->addStretch();
    last_row = row;
  }
  if (last_row) last_row->addStretch();
  ShowRow(rowOps);
  // activated is sent for a choice by the user, not for setCurrentIndex or a refill, so
  // ShowIdentity and LoadIdentities can change the box without calling back in here.
  connect(cbNames, &QComboBox::activated, this, [this](int i) { ShowIdentity(i); });
  // clicked, unlike toggled, is not sent by setChecked, so showing an identity writes nothing.
  // Clearing the box writes nothing either: the stored default stays.
  connect(chkDefault, &QCheckBox::clicked, this, [this](bool on) {
    if (!on) return;
    default_identity_ = B5(edName->text());
    WriteSetting("setup", "who am i", default_identity_, program_.settings_ini);
  });
  connect(chkAsk, &QCheckBox::clicked, this, [this](bool on) {
    platform::write_profile_string("Setup", "AskEachTime", on ? "1" : "0", program_.settings_ini);
  });
  LoadIdentities();
  SetEditMode(false);
}

void TfmSender::ShowRow(QWidget* row) {
  for (QWidget* r : {rowOps, rowConfirm, rowChoice}) r->setVisible(r == row);
}

// Hiding the name list while editing keeps the user from switching identity in the middle of an
// edit. The button row is not touched; callers set it with ShowRow.
void TfmSender::SetEditMode(bool edit) {
  edit_mode_ = edit;
  for (QWidget* w : std::initializer_list<QWidget*>{edName, edReply})
    static_cast<QLineEdit*>(w)->setReadOnly(!edit);
  memSign->setReadOnly(!edit);
  cbNames->setVisible(!edit);
}

// Positions in cbNames and identities_ must stay the same, because the index picked in the box
// goes straight to ShowIdentity. The text fields and current_ are left alone, so callers show an
// identity afterwards. default_index_ stays -1 when the default name matches no entry.
void TfmSender::LoadIdentities() {
  const std::string& ini = program_.settings_ini;
  identities_ = LoadIdentityList(ini);
  default_identity_ = platform::get_profile_string("setup", "who am i", "", ini);
  chkAsk->setChecked(platform::get_profile_int("setup", "askEachTime", 1, ini) != 0);
  cbNames->clear();
  default_index_ = -1;
  for (std::size_t i = 0; i < identities_.size(); ++i) {
    cbNames->addItem(Q(identities_[i].name));
    if (identities_[i].name == default_identity_) default_index_ = static_cast<int>(i);
  }
}

Lines TfmSender::SignatureLines() const {
  const QString text = memSign->toPlainText();
  Lines lines;
  // Splitting an empty text would give one empty line, so an empty field has to return early to
  // mean no signature.
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split('\n')) lines.push_back(B5(line));
  return lines;
}

Identity TfmSender::Chosen() const {
  return Identity{B5(edName->text()), B5(edReply->text()), SignatureLines()};
}

// The snapshot is the baseline for Changed, and its name is the key that SaveChanges renames from.
// It must be taken after the fields are filled.
void TfmSender::TakeSnapshot() { snapshot_ = Chosen(); }

bool TfmSender::Changed() const {
  const Identity now = Chosen();
  if (now.name != snapshot_.name || now.reply_address != snapshot_.reply_address) return true;
  // Equal sizes are also what makes indexing both lists in the loop below valid.
  if (now.signature.size() != snapshot_.signature.size()) return true;
  for (std::size_t i = 0; i < now.signature.size(); ++i)
    if (!SameNoCase(now.signature[i], snapshot_.signature[i])) return true;
  return false;
}

// A pending edit is settled before the fields are overwritten; if the user cancels or the save is
// refused, they stay as they are. The index is checked after that, because saving loads the list
// again.
void TfmSender::ShowIdentity(int i) {
  if (!SaveChanges(2)) return;
  if (i < 0 || i >= Count()) return;
  current_ = i;
  const Identity& id = identities_[static_cast<std::size_t>(i)];
  edName->setText(Q(id.name));
  edReply->setText(Q(id.reply_address));
  QStringList lines;
  for (const auto& line : id.signature) lines << Q(line);
  memSign->setPlainText(lines.join('\n'));
  chkDefault->setChecked(id.name == default_identity_);
  SetEditMode(false);
  TakeSnapshot();
  cbNames->setCurrentIndex(i);
}

// False means the edit is still open: the user cancelled, the text was refused or the write
// failed. Callers must then leave the fields alone. With nothing changed it returns true without
// leaving edit mode, which ShowIdentity does afterwards.
bool TfmSender::SaveChanges(int mode) {
  if (!edit_mode_ || !Changed()) return true;
  Answer a = mode == 0 ? Answer::Yes : Answer::No;
  if (mode == 2) {
    a = program_.questions->Ask(QStringLiteral("是否儲存剛剛所修改的值?"),
                                QStringLiteral("確定異動"), Buttons::YesNoCancel,
                                Icon::Information);
    if (a == Answer::Cancel) return false;
  }
  const std::string& ini = program_.settings_ini;
  if (a == Answer::Yes) {
    const Identity now = Chosen();
    // A control byte would break every later send under this identity:
    // such a text never reaches the settings.
    if (HasControlByte(now.name) || HasControlByte(FormatIdentityValue(now))) {
      program_.questions->Ask(QStringLiteral("寄件者含有控制字元 (如 NUL), 不能儲存"),
                              QStringLiteral("確定異動"), Buttons::Ok, Icon::Warning);
      return false;
    }
    // A name the settings file cannot keep as a key would come back as
    // another name or not at all: refused before anything is changed.
    if (!platform::profile_key_writable(now.name)) {
      program_.questions->Ask(
          QStringLiteral("身分識別不能是空白，不能含有 \"=\"，也不能以 \"[\" 或 \";\" 開頭"),
          QStringLiteral("確定異動"), Buttons::Ok, Icon::Warning);
      return false;
    }
    // The old default and the old name are both taken before the write and the new snapshot, which
    // would replace them.
    const std::string old_default = platform::get_profile_string("setup", "who am i", "", ini);
    const std::string old_name = snapshot_.name;
    if (!WriteIdentity(old_name, now)) {
      program_.questions->Ask(QStringLiteral("無法寫入 postrel.ini，身分沒有儲存"),
                              QStringLiteral("確定異動"), Buttons::Ok, Icon::Warning);
      return false;
    }
    // This holds for a new identity too, whose old name is empty; btnSaveClick uses it to find the
    // entry again.
    if (now.name != old_name) renamed_ = now.name;
    TakeSnapshot();
    // The default follows a rename: with "A" as default, renaming "A" to "B" stores "B". With no
    // default set, saving does not create one.
    if (!old_default.empty() && (old_default == old_name || old_default == now.name))
      WriteSetting("setup", "who am i", now.name, ini);
  } else {
    // Discarding makes the present fields the baseline, so the same edit is not asked about again.
    // The discarded text stays visible until ShowIdentity refills the fields.
    TakeSnapshot();
  }
  LoadIdentities();
  SetEditMode(false);
  return true;
}

bool TfmSender::WriteIdentity(const std::string& old_name, const Identity& now) {
  const std::string& ini = program_.settings_ini;
  const std::string value = FormatIdentityValue(now);
  // A new identity or an unchanged name needs a single write. Of the renames, "Ann" to "Bob" takes
  // the next branch, and "Ann" to "ANN" the one that deletes first.
  if (old_name.empty() || old_name == now.name) return WriteSetting("who am i", now.name, value, ini);
  if (!SameNoCase(old_name, now.name)) {
    // The new entry first: the old one goes only once the new one is there.
    if (!WriteSetting("who am i", now.name, value, ini)) return false;
    platform::delete_profile_key("who am i", old_name, ini);
    return true;
  }
  // Keys match without regard to case, so a new spelling of the same name
  // is written only after the old key went; a refused write puts it back.
  const std::string old_value = platform::get_profile_string("who am i", old_name, "", ini);
  if (!platform::delete_profile_key("who am i", old_name, ini)) return false;
  if (WriteSetting("who am i", now.name, value, ini)) return true;
  WriteSetting("who am i", old_name, old_value, ini);
  return false;
}

// Changes the file and the default, but not identities_ or cbNames; the caller must run
// LoadIdentities next. A deleted default is cleared as well, so the settings do not go on naming
// it.
void TfmSender::DeleteIdentity(int i) {
  if (i < 0 || i >= Count()) return;
  const std::string name = identities_[static_cast<std::size_t>(i)].name;
  platform::delete_profile_key("who am i", name, program_.settings_ini);
  if (name == default_identity_) {
    platform::delete_profile_key("setup", "who am i", program_.settings_ini);
    default_identity_.clear();
    default_index_ = -1;
  }
}

void TfmSender::btnAddClick() {
  edName->clear();
  edReply->clear();
  memSign->clear();
  // The empty name in the snapshot marks this as a new identity, so WriteIdentity removes no old
  // key.
  snapshot_ = Identity{};
  SetEditMode(true);
  ShowRow(rowConfirm);
  edName->setFocus();
}

// The snapshot from ShowIdentity stays the baseline, so an identity must have been shown before.
void TfmSender::btnEditClick() {
  SetEditMode(true);
  ShowRow(rowConfirm);
}

void TfmSender::btnSaveClick() {
  // Cleared first, so that a name left from an earlier save cannot move the selection.
  renamed_.clear();
  if (edName->text().isEmpty() || edReply->text().isEmpty()) {
    program_.questions->Ask(QStringLiteral("身份辨識, 回信地址, 不可以為空白"),
                            QStringLiteral("不可刪除"), Buttons::Ok, Icon::Warning);
    return;
  }
  // A refused save keeps the dialog editing, so the user can mend the text.
  if (!SaveChanges(0)) return;
  ShowRow(rowOps);
  // The list was loaded again, so the position is looked up by name. findText gives -1 for no
  // match, which becomes 0.
  if (!renamed_.empty()) current_ = std::max(0, cbNames->findText(Q(renamed_)));
  ShowIdentity(current_);
}

void TfmSender::btnCancelClick() {
  if (identities_.empty()) {
    program_.questions->Ask(QStringLiteral("一定要有一個身分"), QStringLiteral("沒有身分"));
    return;
  }
  if (edit_mode_ && Changed() &&
      program_.questions->Ask(QStringLiteral("確定取消剛剛所作資料的變動?"),
                              QStringLiteral("資料有變"), Buttons::YesNo) != Answer::Yes)
    return;
  // The edit is dropped before ShowIdentity runs, which would otherwise ask whether to save it.
  SaveChanges(1);
  ShowRow(rowOps);
  ShowIdentity(current_);
}

void TfmSender::btnDeleteClick() {
  if (Count() == 1) {
    program_.questions->Ask(QStringLiteral("你必須至少有一個身分"), QStringLiteral("不可刪除"),
                            Buttons::Ok, Icon::Warning);
    return;
  }
  if (Count() == 0) return;
  if (program_.questions->Ask(QStringLiteral("確定刪除 ") + edName->text(),
                              QStringLiteral("刪除對話盒"), Buttons::OkCancel) != Answer::Ok)
    return;
  DeleteIdentity(current_);
  LoadIdentities();
  // Count() is now the number left, and the last remainder keeps the index below it. With two left
  // of three, deleting index 0, 1 or 2 moves to 1, 0 or 0. The test for zero avoids a division by
  // zero.
  current_ = Count() ? (current_ + 1) % (Count() + 1) % Count() : 0;
  // With editing off, ShowIdentity cannot offer to save the fields of the identity just deleted.
  edit_mode_ = false;
  ShowIdentity(current_);
}

// QDialog's accept and reject both end here, so one check covers the buttons of every row and
// closing the window.
void TfmSender::done(int r) {
  // Closing with unsaved edits asks first; Cancel keeps the dialog open.
  if (!SaveChanges(2)) return;
  QDialog::done(r);
}

bool TfmSender::AdoptSettingsSender() {
  const std::string& ini = program_.settings_ini;
  const std::string address = platform::get_profile_string("setup", "replyEmail", "", ini);
  const std::string named = platform::get_profile_string("setup", "replyName", "", ini);
  // Without a reply name the address serves as the name too, since the name becomes the key in the
  // settings file.
  const Identity id{named.empty() ? address : named, address, {}};
  // WriteIdentity stands last, so nothing is written unless the earlier checks pass. The empty old
  // name makes it a new entry.
  if (address.empty() || HasControlByte(id.name) || HasControlByte(address) ||
      !platform::profile_key_writable(id.name) || !WriteIdentity({}, id))
    return false;
  WriteSetting("setup", "who am i", id.name, ini);
  LoadIdentities();
  return Count() > 0;
}

bool TfmSender::ChooseIdentity() {
  from_menu_ = false;
  LoadIdentities();
  // The sender postrel.ini names already (the one of an earlier send, or
  // written there by hand) is the first identity: nobody has to type it
  // again.
  if (identities_.empty()) AdoptSettingsSender();
  while (identities_.empty()) {
    program_.questions->Ask(QStringLiteral("你現在沒有任何身分,\r\n將自動增添多重身分"),
                            QStringLiteral("沒有資料"), Buttons::Ok, Icon::Information);
    ShowRow(rowOps);
    btnAddClick();
    // 關閉 ends the dialog as rejected even after a successful save, so the number of identities
    // decides, not the result alone. Closing with none saved cancels the send.
    if (exec() != QDialog::Accepted && Count() == 0) {
      LoadIdentities();
      if (identities_.empty()) return false;
    }
    LoadIdentities();
  }
  bool ok = true;
  // A single identity is used without asking, whatever chkAsk says. With several, the default is
  // shown, or the first when there is none, and the dialog opens only if chkAsk is on. A different
  // pick there refills the fields that Chosen reads.
  if (Count() == 1) {
    ShowIdentity(0);
  } else {
    const int pick = default_index_ < 0 ? 0 : default_index_;
    ShowIdentity(pick);
    if (chkAsk->isChecked()) {
      ShowRow(rowChoice);
      ok = exec() == QDialog::Accepted;
    }
  }
  // Puts the editing buttons back, so the dialog does not open with the send buttons next time.
  ShowRow(rowOps);
  return ok;
}

void TfmSender::EditIdentities() {
  from_menu_ = true;
  LoadIdentities();
  ShowRow(rowOps);
  // Without a default the last shown identity comes up again, limited to the list: current_ 3 with
  // two entries left gives 1. An empty list starts with a new identity.
  if (Count())
    ShowIdentity(default_index_ >= 0 ? default_index_ : std::min(current_, Count() - 1));
  else
    btnAddClick();
  exec();
}

}  // namespace postrel
