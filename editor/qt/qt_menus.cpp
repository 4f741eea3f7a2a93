#include "editor/qt/qt_menus.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <string_view>

#include "editor/command/key_table.h"
#include "editor/menus/menu_model.h"
#include "editor/menus/toolbar.h"
#include "editor/qt/edit_window.h"
#include "editor/qt/frame_window.h"
#include "editor/qt/window_events.h"
#include "platform/codec.h"
#include "platform/folders.h"

namespace {

constexpr int PICTURE_SIZE = 16;
constexpr int CORNER_BUTTON_SIZE = 15;

// A Big5 label for Qt: its first "&" marks the access letter, any other
// "&" is a character. An access mark before a Chinese character is
// dropped (no key can give it).
QString menu_label(const std::string& big5) {
  std::string text;
  for (std::size_t i = 0; i < big5.size(); ++i) {
    if (big5[i] == '&') {
      const bool access = i == 0 && i + 1 < big5.size() && static_cast<unsigned char>(big5[i + 1]) < 0x80;
      if (access) text += '&';
      else if (i != 0) text += "&&";
      continue;
    }
    text += big5[i];
  }
  return QString::fromStdString(platform::big5_to_utf8(text));
}

QString from_big5(const std::string& text) { return QString::fromStdString(platform::big5_to_utf8(text)); }

// A key of the key table as a menu names it ("Ctrl-Z", "F2", "Alt-S"), or
// empty for keys a menu does not name (typing keys, the keypad, the mouse).
QString key_text(std::string_view name) {
  static const std::pair<const char*, const char*> prefixes[] = {{"c-", "Ctrl-"}, {"a-", "Alt-"}, {"s-", "Shift-"}};
  static const std::pair<const char*, const char*> named[] = {
      {"enter", "Enter"}, {"esc", "Esc"},   {"tab", "Tab"},   {"backspace", "Backspace"}, {"home", "Home"},
      {"end", "End"},     {"pgup", "PgUp"}, {"pgdn", "PgDn"}, {"up", "Up"},               {"down", "Down"},
      {"left", "Left"},   {"right", "Right"}, {"ins", "Ins"}, {"del", "Del"},             {"space", "Space"},
      {"backslash", "\\"}};
  QString text;
  for (const auto& [prefix, shown] : prefixes) {
    if (name.substr(0, 2) == prefix) {
      text = shown;
      name.remove_prefix(2);
      break;
    }
  }
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return text.isEmpty() ? QString() : text + QChar(std::toupper(static_cast<unsigned char>(name[0])));
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1])))
    return text + "F" + QString::fromLatin1(name.data() + 1, static_cast<qsizetype>(name.size() - 1));
  for (const auto& [key, shown] : named)
    if (name == key) return text + shown;
  return {};
}

// A macro text as it runs: without its ";;" comments (a definition read
// from a file takes the comment lines after it), line breaks and the
// blanks around them.
std::string runnable(const std::string& macro) {
  std::string out;
  std::size_t start = 0;
  while (start <= macro.size()) {
    std::size_t end = macro.find('\n', start);
    if (end == std::string::npos) end = macro.size();
    std::string line = macro.substr(start, end - start);
    line.erase(std::min(line.size(), line.find(";;")));
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos) out += line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
    start = end + 1;
  }
  return out;
}

// The first key (in table order) bound to this macro, as a menu names it;
// empty when no key runs it.
QString key_for_macro(const std::string& item_macro) {
  const std::string macro = runnable(item_macro);
  if (macro.empty()) return {};
  const KeyDefinition* rows = key_rows();
  for (int i = 0; i < key_table_size(); ++i) {
    if (!rows[i].has_macro || !rows[i].name || runnable(rows[i].macro) != macro) continue;
    const QString text = key_text(rows[i].name);
    if (!text.isEmpty()) return text;
  }
  return {};
}

// An item's label with the key that runs it after a tab, where the menu
// shows keys.
QString item_text(const MenuNode& node) {
  QString text = menu_label(node.label);
  if (const MenuItemRecord* record = node.id ? menu_record(node.id) : nullptr) {
    const QString key = key_for_macro(record->macro);
    if (!key.isEmpty()) text += '\t' + key;
  }
  return text;
}

// The strip of our own pictures beside the program.
const QImage& picture_strip() {
  static QImage strip;
  if (strip.isNull()) {
    const auto path = platform::find_data_file("toolbar.png");
    if (!path.empty()) strip = QImage(QString::fromStdString(path.string()));
  }
  return strip;
}

QIcon button_icon(const ToolbarButton& b) {
  QIcon fallback;
  const QImage& strip = picture_strip();
  if (!strip.isNull() && b.image >= 0 && (b.image + 1) * PICTURE_SIZE <= strip.width())
    fallback = QIcon(QPixmap::fromImage(strip.copy(b.image * PICTURE_SIZE, 0, PICTURE_SIZE, PICTURE_SIZE)));
  if (!b.icon_name) return fallback;
  return QIcon::fromTheme(QString::fromLatin1(b.icon_name), fallback);
}

// The glyphs of the menu bar's buttons: 0 a cross, 1 a triangle pointing
// right, 2 two dots one above the other, 3 a triangle pointing left.
QIcon corner_icon(int n) {
  QPixmap pixmap(CORNER_BUTTON_SIZE - 4, CORNER_BUTTON_SIZE - 4);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(Qt::black);
  const int s = pixmap.width();
  switch (n) {
    case 0:
      p.drawLine(2, 2, s - 3, s - 3);
      p.drawLine(s - 3, 2, 2, s - 3);
      break;
    case 1: {
      const QPoint t[3] = {{3, 1}, {s - 3, s / 2}, {3, s - 2}};
      p.setPen(Qt::NoPen);
      p.drawPolygon(t, 3);
      break;
    }
    case 2:
      p.setPen(Qt::NoPen);
      p.drawRect(s / 2 - 1, 2, 2, 2);
      p.drawRect(s / 2 - 1, s - 4, 2, 2);
      break;
    default: {
      const QPoint t[3] = {{s - 3, 1}, {2, s / 2}, {s - 3, s - 2}};
      p.setPen(Qt::NoPen);
      p.drawPolygon(t, 3);
      break;
    }
  }
  return QIcon(pixmap);
}

void apply_state(QAction* action, const MenuNode& node) {
  action->setEnabled(node.enabled);
  if (node.checkable) {
    action->setCheckable(true);
    action->setChecked(node.checked);
  }
}

}  // namespace

QtMenus::QtMenus(FrameWindow* frame) : QObject(frame), frame_(frame), events_(frame->events()) {
  build_toolbar();
  build_corner();
}

QtMenus::~QtMenus() = default;

QAction* QtMenus::menu_action(int id) const {
  const auto it = bar_actions_.find(id);
  return it == bar_actions_.end() ? nullptr : it->second;
}

QAction* QtMenus::toolbar_action(int id) const {
  const auto it = toolbar_actions_.find(id);
  return it == toolbar_actions_.end() ? nullptr : it->second;
}

void QtMenus::bar_changed() {
  ++generation_;
  QMenuBar* bar = frame_->menuBar();
  // The menus may be showing (an item's macro rebuilt the bar): they go
  // once the event that runs the macro has returned.
  for (QMenu* m : top_menus_) {
    bar->removeAction(m->menuAction());
    m->deleteLater();
  }
  top_menus_.clear();
  bar_actions_.clear();
  if (menu_bar.exists) build_bar();
}

void QtMenus::build_bar() {
  QMenuBar* bar = frame_->menuBar();
  for (const auto& top : menu_bar.root.children) {
    if (top->kind != MenuNode::SUBMENU) continue;
    auto* menu = new QMenu(menu_label(top->label), bar);
    bar->addMenu(menu);
    top_menus_.push_back(menu);
    const MenuNode* node = top.get();
    connect(menu, &QMenu::aboutToShow, this, [this, menu, node] { on_drop_down(menu, node); });
    // The menu hides before its item runs: what the item opens has the
    // focus by the time this looks.
    connect(menu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { give_keys_back(); }); });
    fill_menu(menu, *top, true, bar_actions_);
  }
}

void QtMenus::fill_menu(QMenu* menu, const MenuNode& node, bool bar, std::map<int, QAction*>& actions) {
  for (const auto& child : node.children) {
    switch (child->kind) {
      case MenuNode::SEPARATOR:
        menu->addSeparator();
        break;
      case MenuNode::SUBMENU: {
        QMenu* sub = menu->addMenu(menu_label(child->label));
        const MenuNode* sub_node = child.get();
        if (bar) connect(sub, &QMenu::aboutToShow, this, [this, sub, sub_node] { on_drop_down(sub, sub_node); });
        fill_menu(sub, *child, bar, actions);
        if (child->id) actions[child->id] = sub->menuAction();
        apply_state(sub->menuAction(), *child);
        break;
      }
      case MenuNode::ITEM: {
        QAction* action = menu->addAction(item_text(*child));
        action->setData(child->id);
        apply_state(action, *child);
        if (child->is_default) menu->setDefaultAction(action);
        if (child->id) actions[child->id] = action;
        if (bar) {
          const int id = child->id;
          connect(action, &QAction::triggered, this, [this, id] { events_.command(id, -1); });
        }
        break;
      }
    }
  }
}

void QtMenus::on_drop_down(QMenu* menu, const MenuNode* node) {
  const unsigned generation = generation_;
  if (!events_.menu_drop_down(node)) return;
  if (generation != generation_) return;  // a state macro built the bar again
  if (is_first_bar_menu(node)) {
    // The rebuilt part (documents, recent files, folders) is drawn afresh.
    for (auto it = bar_actions_.begin(); it != bar_actions_.end();) {
      if (it->first >= first_dynamic_id) it = bar_actions_.erase(it);
      else ++it;
    }
    for (QMenu* sub : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) sub->deleteLater();
    menu->clear();
    fill_menu(menu, *node, true, bar_actions_);
  }
  item_states_changed();
  show_item_keys(menu);
}

void QtMenus::item_states_changed() {
  for (auto& [id, action] : bar_actions_) {
    if (const MenuNode* n = find_menu_node(menu_bar.root, id)) apply_state(action, *n);
  }
}

void QtMenus::show_item_keys(QMenu* menu) {
  // Macros may have bound other keys since the menu was last shown.
  for (QAction* action : menu->actions()) {
    if (action->isSeparator() || action->menu()) continue;
    if (const MenuNode* n = find_menu_node(menu_bar.root, action->data().toInt())) {
      const QString text = item_text(*n);
      if (action->text() != text) action->setText(text);
    }
  }
}

int QtMenus::track_popup(const MenuNode& node, int default_id, int row, int column) {
  events_.before_asking();
  QMenu menu(frame_);
  menu.setObjectName(QStringLiteral("popup_menu"));
  std::map<int, QAction*> actions;
  fill_menu(&menu, node, false, actions);
  if (const auto it = actions.find(default_id); it != actions.end()) menu.setDefaultAction(it->second);
  Velnor* edit = frame_->edit_window();
  const QPoint at = edit->mapToGlobal(QPoint(column * edit->cell_width(), row * edit->row_height() + edit->char_height() / 2));
  QAction* chosen = menu.exec(at);
  return chosen ? chosen->data().toInt() : 0;
}

void QtMenus::give_keys_back() {
  // A menu closed with Esc leaves the bar waiting for keys (its title
  // lit), where the user expects the text: the text takes them again,
  // unless another menu opened or what an item opened has the focus.
  if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return;
  const QWidget* focus = QApplication::focusWidget();
  if (focus && focus != frame_->menuBar()) return;
  frame_->edit_window()->setFocus(Qt::PopupFocusReason);
}

void QtMenus::pull_down() {
  if (!top_menus_.empty()) frame_->menuBar()->setActiveAction(top_menus_.front()->menuAction());
}

void QtMenus::build_toolbar() {
  toolbar_ = new QToolBar(QStringLiteral("toolbar"), frame_);
  toolbar_->setObjectName(QStringLiteral("toolbar"));
  toolbar_->setIconSize(QSize(PICTURE_SIZE, PICTURE_SIZE));
  toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->setFocusPolicy(Qt::NoFocus);
  toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
  for (const ToolbarButton& b : toolbar_buttons()) {
    if (b.kind == ToolbarButton::SEPARATOR) {
      toolbar_->addSeparator();
      continue;
    }
    QAction* action = toolbar_->addAction(button_icon(b), from_big5(toolbar_tooltip_text(b.id)));
    action->setCheckable(b.kind == ToolbarButton::CHECK);
    const int id = b.id;
    const bool check = b.kind == ToolbarButton::CHECK;
    // A check button stays pressed when clicked, until the editor says otherwise.
    connect(action, &QAction::triggered, this, [this, id, check](bool checked) { events_.command(id, check ? checked : -1); });
    toolbar_actions_[id] = action;
  }
  for (QToolButton* button : toolbar_->findChildren<QToolButton*>()) button->setFocusPolicy(Qt::NoFocus);
  frame_->addToolBar(Qt::TopToolBarArea, toolbar_);
  toolbar_created = true;
  toolbar_changed();
}

void QtMenus::build_corner() {
  corner_ = new QWidget(frame_->menuBar());
  auto* row = new QHBoxLayout(corner_);
  row->setContentsMargins(0, 0, 2, 0);
  row->setSpacing(3);
  // Drawn from right to left: button 0 is the rightmost.
  for (int n = 3; n >= 0; --n) {
    auto* button = new QToolButton(corner_);
    button->setObjectName(QStringLiteral("frame_button_%1").arg(n));
    button->setIcon(corner_icon(n));
    button->setFixedSize(CORNER_BUTTON_SIZE, CORNER_BUTTON_SIZE);
    button->setIconSize(QSize(CORNER_BUTTON_SIZE - 4, CORNER_BUTTON_SIZE - 4));
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, n] { events_.frame_button(n); });
    row->addWidget(button);
  }
  frame_->menuBar()->setCornerWidget(corner_, Qt::TopRightCorner);
}

void QtMenus::toolbar_changed() {
  for (const ToolbarButton& b : toolbar_buttons()) {
    const auto it = toolbar_actions_.find(b.id);
    if (it == toolbar_actions_.end()) continue;
    it->second->setEnabled(b.enabled);
    if (b.kind == ToolbarButton::CHECK) it->second->setChecked(b.checked);
  }
}

void QtMenus::refresh_tooltips() {
  for (auto& [id, action] : toolbar_actions_) {
    const QString tip = from_big5(toolbar_tooltip_text(id));
    if (action->toolTip() != tip) {
      action->setText(tip);
      action->setToolTip(tip);
    }
  }
}
