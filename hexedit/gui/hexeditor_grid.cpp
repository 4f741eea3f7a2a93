/*
 * Draws an editable hex view of the buffer held by editor_ and turns keyboard, mouse and
 * input-method events into calls on it. Rows are plain arithmetic on byte positions: a position
 * divided by bytes_per_line_ gives the row, and the remainder gives the hex and character columns.
 * Navigation ends in MoveTo, which moves the model's cursor and then scrolls it into view. Model
 * changes come back through OnStateChanged, are merged into one queued StateChanged signal, and
 * trigger a relayout. RecomputeColumns must have filled column_x_ before anything paints,
 * hit-tests or updates the scroll bars. In the Big5 view, painting also depends on a cache of byte
 * roles that is dropped when data or encoding change.
 */
#include "gui/hexeditor_grid.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <string>

#include "core/translation.h"
#include "platform/codec.h"

namespace octrune {

namespace {

// Scroll bar positions are int while row numbers are 64-bit, so the bar's range is kept below this
// bound and UpdateScrollBars scales rows to fit.
constexpr std::int64_t kMaxScrollSteps = 1'000'000'000;

// The digit a marker key stands for: Ctrl+Shift+1 arrives as "!" on many
// layouts, so the shifted symbols of the digit row count too.
int marker_digit(int key) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key - Qt::Key_0;
  // Indexed by digit, so the order matters: Key_ParenRight stands at 0 and Key_ParenLeft at 9, as
  // on a US keyboard.
  static const int shifted[10] = {Qt::Key_ParenRight, Qt::Key_Exclam,    Qt::Key_At,
                                  Qt::Key_NumberSign, Qt::Key_Dollar,     Qt::Key_Percent,
                                  Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,
                                  Qt::Key_ParenLeft};
  for (int i = 0; i < 10; ++i)
    if (shifted[i] == key) return i;
  // Callers test for digit >= 0, since 0 is itself a valid marker.
  return -1;
}

}  // namespace

THexEditorGrid::THexEditorGrid(const std::filesystem::path& temp_folder, QWidget* parent)
    : QAbstractScrollArea(parent), editor_(temp_folder) {
  // Background is the one colour in TColors without a default, so it is taken from the widget's
  // palette here.
  colors_.Background = palette().color(QPalette::Base);
  QFont f("Courier", 12);
  f.setStyleHint(QFont::Monospace);
  f.setFixedPitch(true);
  setFont(f);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  setAttribute(Qt::WA_InputMethodEnabled, true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  verticalScrollBar()->setTracking(true);
  // The callback is set before NewBuffer, so a notification from that call is already caught. It
  // only queues work, so nothing is delivered while the constructor is still running.
  editor_.OnStateChanged = [this] { PostStateChanged(); };
  editor_.NewBuffer("Untitled");
  // column_x_ is empty until this call, and ColumnX, ColumnAt and UpdateScrollBars index it
  // without checking.
  RecomputeColumns();
}

// ---------------------------------------------------------------- state

void THexEditorGrid::PostStateChanged() {
  // One delivery is pending at a time. A command that makes the model report ten changes, such as
  // typing ten bytes, leads to a single relayout and a single StateChanged once control returns to
  // the event loop.
  if (state_posted_) return;
  state_posted_ = true;
  // Passing this as the context object makes Qt drop the queued call if the grid is destroyed
  // first.
  QMetaObject::invokeMethod(this, [this] { DeliverStateChanged(); }, Qt::QueuedConnection);
}

void THexEditorGrid::DeliverStateChanged() {
  // Cleared before the signal goes out, so a change made by a StateChanged listener can queue a
  // new delivery instead of being swallowed.
  state_posted_ = false;
  RecomputeColumns();  // the offset column widens as the data grows
  // Scrolls only if the cursor has moved since it was last shown. A user who has scrolled away
  // from the cursor is therefore not pulled back by other state changes.
  if (editor_.CursorPosition() != shown_cursor_) EnsureCursorVisible();
  viewport()->update();
  emit StateChanged();
}

void THexEditorGrid::DataChanged() {
  top_row_ = 0;
  // The cached Big5 roles describe the old bytes; -1 marks the cache as empty and forces a new
  // parse.
  big5_first_ = -1;
  RecomputeColumns();
  EnsureCursorVisible();
  PostStateChanged();
}

// ---------------------------------------------------------------- properties

bool THexEditorGrid::SetBytesPerLine(int value) {
  // Checked before any member changes. Zero would cause a division by zero in RowCount, CursorRow
  // and the column arithmetic.
  if (value < 1 || value > 256) {
    last_error_ = QStringLiteral("Invalid BytesPerLine argument");
    return false;
  }
  setUpdatesEnabled(false);
  bytes_per_line_ = value;
  RecomputeColumns();
  // The cursor's row depends on the line length: byte 100 is in row 6 at 16 bytes per line but in
  // row 12 at 8, so the view has to follow it.
  EnsureCursorVisible();
  setUpdatesEnabled(true);
  viewport()->update();
  return true;
}

void THexEditorGrid::SetBytesPerColumn(int value) {
  // ColumnWidth takes a remainder by twice this value, so it must never be 0.
  bytes_per_column_ = std::max(1, value);
  RecomputeColumns();
}

void THexEditorGrid::SetOffsetDisplay(TOffsetDisplayStyle value) {
  offset_display_ = value;
  RecomputeColumns();
}

void THexEditorGrid::SetOffsetSeparator(QChar value) {
  offset_separator_ = value;
  viewport()->update();
}

void THexEditorGrid::SetShowMarkerColumn(bool value) {
  show_marker_column_ = value;
  RecomputeColumns();
}

void THexEditorGrid::SetCaretStyle(TCaretStyle value) {
  caret_style_ = value;
  viewport()->update();
}

void THexEditorGrid::SetAutoCaretMode(bool value) {
  auto_caret_mode_ = value;
  // Switching the mode on replaces the current caret style at once; switching it off leaves the
  // style as it stands. The Insert key applies the same choice.
  if (value) caret_style_ = editor_.InsertMode() ? csLeftLine : csFull;
  viewport()->update();
}

void THexEditorGrid::SetFocusFrame(bool value) {
  focus_frame_ = value;
  viewport()->update();
}

void THexEditorGrid::SetMaskWhiteSpaces(bool value) {
  mask_white_spaces_ = value;
  viewport()->update();
}

void THexEditorGrid::SetMaskChar(QChar value) {
  mask_char_ = value;
  viewport()->update();
}

void THexEditorGrid::SetEncodingStandard(TEncodingStandard value) {
  encoding_ = value;
  big5_first_ = -1;
  viewport()->update();
}

void THexEditorGrid::SetColors(const TColors& value) {
  colors_ = value;
  viewport()->update();
}

void THexEditorGrid::SetFont(const QFont& value) {
  setFont(value);
  RecomputeColumns();
}

void THexEditorGrid::SetGridLineWidth(int value) {
  // Stored as a flag: any non-zero width gives one-pixel lines.
  grid_line_width_ = value ? 1 : 0;
  viewport()->update();
}

// ---------------------------------------------------------------- geometry

std::int64_t THexEditorGrid::RowCount() const {
  // Rounds the size up to whole rows, then makes sure the row of the furthest cursor position
  // exists too. With 16 bytes per line, 32 bytes fill 2 rows, but a cursor allowed at position 32
  // needs a third. Empty data still has one row.
  std::int64_t n = bytes_per_line_;
  std::int64_t rows = (editor_.DataSize() + n - 1) / n;
  rows = std::max(rows, editor_.MaxCursor() / n + 1);
  return std::max<std::int64_t>(1, rows);
}

int THexEditorGrid::VisibleRows() const {
  // Counts only rows that fit completely, and at least one, so paging and scrolling have a row to
  // work with even in a tiny viewport. paintEvent adds one for the row cut off at the bottom.
  return std::max(1, viewport()->height() / std::max(1, row_height_));
}

int THexEditorGrid::OffsetLength() const {
  return octrune::OffsetLength(offset_display_, (RowCount() - 1) * bytes_per_line_);
}

QString THexEditorGrid::OffsetText(std::int64_t row) const {
  auto offset = static_cast<qulonglong>(row * bytes_per_line_);
  // The length is that of the last row's offset, so each row is padded to the same width. The
  // prefix and the separator are part of it: hex and octal subtract 3 for two prefix characters
  // and the separator, decimal subtracts 1 for the separator.
  int len = OffsetLength();
  switch (offset_display_) {
    case odHex:
      return "0x" + QString::number(offset, 16).toUpper().rightJustified(len - 3, '0') +
             offset_separator_;
    case odDec:
      return QString::number(offset).rightJustified(len - 1, ' ') + offset_separator_;
    case odOctal: {
      QString octal = offset ? "0" + QString::number(offset, 8) : "0";
      return "o " + octal.rightJustified(len - 3, '0') + offset_separator_;
    }
    case odNone: return " ";
  }
  return {};
}

int THexEditorGrid::ColumnWidth(int column) const {
  const int w = char_width_;
  if (column == 0) return OffsetLength() * w;
  if (column == 1) return show_marker_column_ ? w : 0;
  // The last digit of each byte group gets double width, which makes the space between groups.
  // With 2 bytes per group the digits start at column 2, so columns 5, 9, 13 and so on leave
  // remainder 1 by 4 and are widened.
  if (IsHexColumn(column)) return (column % (2 * bytes_per_column_) == 1) ? 2 * w : w;
  return w;
}

void THexEditorGrid::RecomputeColumns() {
  QFontMetrics fm(font());
  char_width_ = std::max(1, fm.horizontalAdvance(QLatin1Char('w')));
  row_height_ = fm.boundingRect(QStringLiteral("yY")).height() + 2;
  // One entry more than there are columns: the last holds the right edge of the final column,
  // which ColumnAt and the horizontal scroll range need.
  column_x_.assign(static_cast<size_t>(ColumnCount() + 1), 0);
  int x = 0;
  for (int c = 0; c < ColumnCount(); ++c) {
    column_x_[static_cast<size_t>(c)] = x;
    x += ColumnWidth(c);
  }
  column_x_.back() = x;
  UpdateScrollBars();
  viewport()->update();
}

void THexEditorGrid::UpdateScrollBars() {
  std::int64_t max_top = std::max<std::int64_t>(0, RowCount() - VisibleRows());
  // Rows per scroll bar step. With max_top at 2,500,000,000 this gives 2 + 1 = 3, and the bar runs
  // to 833,333,333, which fits an int. Up to 999,999,999 the scale is 1 and one step is one row.
  scroll_scale_ = max_top / kMaxScrollSteps + 1;
  top_row_ = std::clamp<std::int64_t>(top_row_, 0, max_top);
  QScrollBar* v = verticalScrollBar();
  // Without the blocker, setValue would come back through scrollContentsBy and round top_row_ to a
  // multiple of the scale: at scale 3, row 10 becomes step 3 and would return as row 9.
  QSignalBlocker block(v);
  v->setRange(0, static_cast<int>(max_top / scroll_scale_));
  v->setPageStep(VisibleRows());
  v->setValue(static_cast<int>(top_row_ / scroll_scale_));
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, std::max(0, column_x_.back() - viewport()->width()));
  h->setPageStep(viewport()->width());
}

void THexEditorGrid::scrollContentsBy(int, int) {
  // No pixels are shifted. The first row is worked out from the bar's position and the viewport is
  // repainted, so the two distances are not needed.
  top_row_ = static_cast<std::int64_t>(verticalScrollBar()->value()) * scroll_scale_;
  viewport()->update();
}

void THexEditorGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void THexEditorGrid::EnsureCursorVisible() {
  // Recorded here so that DeliverStateChanged can tell a cursor it has already shown from one
  // moved elsewhere.
  shown_cursor_ = editor_.CursorPosition();
  std::int64_t row = CursorRow();
  // Scrolls by the least amount needed. With 20 visible rows and top row 0, a cursor in row 25
  // gives top row 6, so it stands on the last full line.
  if (row < top_row_) top_row_ = row;
  else if (row >= top_row_ + VisibleRows()) top_row_ = row - VisibleRows() + 1;
  UpdateScrollBars();
  viewport()->update();
}

std::int64_t THexEditorGrid::CursorRow() const {
  return editor_.CursorPosition() / bytes_per_line_;
}

int THexEditorGrid::HexColumnOf(std::int64_t pos, int nibble) const {
  // Two columns per byte after the offset and marker columns. At 16 bytes per line, position 18
  // with nibble 1 gives 2 + 2 * 2 + 1 = 7, and CharColumnOf gives 35 + 2 = 37.
  return 2 + 2 * static_cast<int>(pos % bytes_per_line_) + nibble;
}

int THexEditorGrid::CharColumnOf(std::int64_t pos) const {
  return 2 * bytes_per_line_ + 3 + static_cast<int>(pos % bytes_per_line_);
}

int THexEditorGrid::CursorColumn() const {
  std::int64_t pos = editor_.CursorPosition();
  return editor_.InCharArea() ? CharColumnOf(pos) : HexColumnOf(pos, editor_.Nibble());
}

std::int64_t THexEditorGrid::ByteOfCell(int column, std::int64_t row) const {
  // The inverse of HexColumnOf and CharColumnOf: column 7 in row 1 gives 16 + 5 / 2 = 18. The
  // result has a meaning only for hex and character columns, so callers sort out the offset,
  // marker and gap columns first. It may also lie past the end of the data.
  std::int64_t base = row * bytes_per_line_;
  if (IsCharColumn(column)) return base + (column - 2 * bytes_per_line_ - 3);
  return base + (column - 2) / 2;
}

int THexEditorGrid::ColumnAt(int x) const {
  x += horizontalScrollBar()->value();
  // Compares with each column's right edge, so a hidden marker column of width 0 is never hit. A
  // point to the right of everything counts as the last character column.
  for (int c = 0; c < ColumnCount(); ++c)
    if (x < column_x_[static_cast<size_t>(c + 1)]) return c;
  return ColumnCount() - 1;
}

// ---------------------------------------------------------------- moving

void THexEditorGrid::MoveTo(std::int64_t pos, bool char_area, int nibble, bool extend) {
  // Selecting has to start before the cursor moves, so that it begins at the old position and not
  // at the new one.
  if (extend && !editor_.Selecting()) editor_.StartSelecting();
  editor_.MoveCursor(pos, char_area, nibble, extend);
  EnsureCursorVisible();
}

void THexEditorGrid::MoveToCell(int column, std::int64_t row, bool extend) {
  if (column < 2 || column >= ColumnCount()) return;
  if (column == 2 * bytes_per_line_ + 2) {
    // A click in the gap does nothing, but a drag passing through it is treated as being on the
    // row's last hex digit, so the selection does not stall there.
    if (!mouse_selecting_) return;  // the gap takes no caret
    column = 2 * bytes_per_line_ + 1;
  }
  bool char_area = IsCharColumn(column);
  int nibble = char_area ? 0 : (column - 2) % 2;
  std::int64_t pos = ByteOfCell(column, row);
  // Empty data has just one place for the caret. Otherwise a cell past the end is pulled back to
  // the furthest position the model allows.
  if (editor_.DataSize() == 0) {
    pos = 0;
    nibble = 0;
  } else if (pos > editor_.MaxCursor()) {
    pos = editor_.MaxCursor();
  }
  MoveTo(pos, char_area, nibble, extend);
}

// ---------------------------------------------------------------- keys

bool THexEditorGrid::focusNextPrevChild(bool next) {
  // Returning false keeps Qt from moving the focus, so Tab stays available for switching between
  // the hex and character areas.
  if (want_tabs_) return false;
  return QAbstractScrollArea::focusNextPrevChild(next);
}

bool THexEditorGrid::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The base class would first try Tab as a focus change, so it is handed to the key handler
    // directly.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && want_tabs_) {
      keyPressEvent(key);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

// The owner sees the key first and can claim it by setting handled. After that the order is: Shift
// alone, navigation and editing keys, Ctrl+T, markers, then typing; what is left goes to the base
// class. Position, area and nibble are read once at the top, and the moves below start from those
// values.
void THexEditorGrid::keyPressEvent(QKeyEvent* e) {
  bool handled = false;
  emit KeyDown(e, handled);
  if (handled) return;
  const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool shift = mods & Qt::ShiftModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  const int key = e->key();
  THexEditor& ed = editor_;
  const std::int64_t n = bytes_per_line_;
  const std::int64_t pos = ed.CursorPosition();
  const bool char_area = ed.InCharArea();
  const int nibble = ed.Nibble();
  const std::int64_t max = ed.MaxCursor();

  // Pressing Shift alone already starts a selection at the cursor, so the arrow keys that follow
  // extend it from there.
  if (key == Qt::Key_Shift) {
    if (!ed.Selecting()) ed.StartSelecting();
    return;
  }
  // A plain key ends the selection, except in insert mode where typing
  // replaces it.
  if (!(mods & ~Qt::ShiftModifier) && !shift && !ed.InsertMode() && ed.HasSelection())
    ed.ClearSelection();

  // Steps by half bytes in the hex area: from the low digit of byte 5 to its high digit, then to
  // the low digit of byte 4. In the character area it steps by whole bytes. Backspace uses the
  // same step when it may not delete.
  auto left = [&] {
    if (char_area) {
      if (pos > 0) MoveTo(pos - 1, true, 0, shift);
    } else if (nibble == 1) {
      MoveTo(pos, false, 0, shift);
    } else if (pos > 0) {
      MoveTo(pos - 1, false, 1, shift);
    }
  };
  switch (key) {
    case Qt::Key_Insert:
      ed.ToggleInsertMode();
      if (auto_caret_mode_) caret_style_ = ed.InsertMode() ? csLeftLine : csFull;
      UpdateScrollBars();
      viewport()->update();
      return;
    case Qt::Key_Backspace:
      if (ed.InsertMode() && !ed.ReadOnlyView()) {
        ed.Backspace();
        EnsureCursorVisible();
      } else {
        left();
      }
      return;
    case Qt::Key_Delete:
      if (ed.ReadOnlyView()) return;
      // Ctrl+Delete reaches the model in both modes, while plain Delete does so only in insert
      // mode and otherwise has no effect.
      if (ctrl && !shift) ed.DeleteKey(true);
      else if (ed.InsertMode()) ed.DeleteKey(false);
      EnsureCursorVisible();
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // With Ctrl the caret goes to the first or last row on screen. Without it, caret and view
      // both move by one row less than a page, so one row stays in sight and the caret keeps its
      // screen line: with 20 rows, top 25 and caret row 30 become top 44 and row 49 if the data is
      // long enough.
      const std::int64_t v = VisibleRows();
      const std::int64_t row = pos / n;
      const std::int64_t last_row = RowCount() - 1;
      std::int64_t target;
      if (ctrl) {
        target = key == Qt::Key_PageUp ? top_row_ : std::min(last_row, top_row_ + v - 1);
      } else if (key == Qt::Key_PageUp) {
        target = std::max<std::int64_t>(0, row - (v - 1));
        top_row_ = std::max<std::int64_t>(0, top_row_ - (v - 1));
      } else {
        target = std::min(last_row, row + (v - 1));
        top_row_ = std::min(std::max<std::int64_t>(0, RowCount() - v), top_row_ + (v - 1));
      }
      // The clamp matters on a short last row, where the same column may lie past the last allowed
      // position.
      MoveTo(std::min(max, target * n + pos % n), char_area, nibble, shift);
      return;
    }
    case Qt::Key_Home:
      MoveTo(ctrl ? 0 : pos - pos % n, char_area, 0, shift);
      return;
    case Qt::Key_End:
      // The last byte of the row is its first byte plus n - 1: position 18 at 16 per line gives 18
      // - 2 + 15 = 31, or less if the data ends earlier.
      MoveTo(ctrl ? max : std::min(max, pos - pos % n + n - 1), char_area, 0, shift);
      return;
    case Qt::Key_Left:
      left();
      return;
    case Qt::Key_Right:
      if (ctrl) {
        MoveTo(std::min(max, pos - pos % n + n - 1), char_area, 1, shift);
      } else if (char_area) {
        if (pos < max) MoveTo(pos + 1, true, 0, shift);
      } else if (nibble == 0 && pos < ed.DataSize()) {
        MoveTo(pos, false, 1, shift);
      } else if (pos < max) {
        MoveTo(pos + 1, false, 0, shift);
      }
      return;
    case Qt::Key_Up:
      if (pos >= n) MoveTo(pos - n, char_area, nibble, shift);
      return;
    case Qt::Key_Down:
      // Tests the row, not the position, so that Down also works above a short last row: at 16 per
      // line with a maximum of 34, position 30 goes to 34 instead of being refused.
      if (pos / n < RowCount() - 1) MoveTo(std::min(max, pos + n), char_area, nibble, shift);
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (ed.DataSize() > 0) MoveTo(pos, !char_area, 0, false);
      return;
    default: break;
  }
  if (ctrl && key == Qt::Key_T) {
    if (ed.DataSize() > 0) MoveTo(pos, !char_area, 0, false);
    return;
  }
  int digit = marker_digit(key);
  if (ctrl && digit >= 0 && !(mods & Qt::AltModifier)) {
    // Ctrl+Shift+digit stores the cursor's row under that digit, and Ctrl+digit jumps to the
    // stored row. A negative row means the marker is not set, and the jump then goes to the start
    // of the current row.
    if (shift) {
      ed.SetMarker(digit, pos / n);
    } else {
      std::int64_t row = ed.Marker(digit);
      if (row < 0) row = pos / n;
      if (row >= RowCount()) {
        ed.SetMarker(digit, 1);
      } else {
        ed.ClearSelection();
        MoveTo(std::min(max, row * n), false, 0, false);
      }
    }
    viewport()->update();
    return;
  }
  if (!ctrl && !(mods & Qt::AltModifier) && !e->text().isEmpty() && e->text()[0].isPrint()) {
    TypeText(e->text());
    return;
  }
  QAbstractScrollArea::keyPressEvent(e);
}

namespace {

// Where the character that starts at i ends: one code point and the
// variation selectors that go with it.
qsizetype CharacterEnd(const QString& text, qsizetype i) {
  // The whole && chain is the condition: a valid surrogate pair takes two units, anything else
  // one, including a lone surrogate. With a variation selector after a pair, the character is
  // three units long.
  i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
  while (i < text.size() && platform::is_variation_selector(text[i].unicode())) ++i;
  return i;
}

}  // namespace

std::string THexEditorGrid::BytesOfText(const QString& text, QString* refused) const {
  std::string bytes;
  // One byte where the character set has one (ASCII; in the ANSI view also
  // the Windows-1252 letters); the others go through the Big5 and Unicode
  // pair together, so that a user-defined character or one of two codes of
  // the same character gives its own two bytes. A character with neither
  // has no bytes in the data: it is left out, never written as "?".
  QString others;
  // Converts the characters collected so far and appends them. It runs before each single byte and
  // once at the end, which keeps the output in text order: "A中B" gives 41, then A4 A4, then 42.
  const auto flush = [&] {
    if (others.isEmpty()) return;
    // The run is first tried as a whole. Fail mode reports a character without a code instead of
    // putting a substitute in, and only then is the run taken apart.
    platform::Converted run = platform::utf8_to_big5(others.toStdString(), platform::Unconvertible::Fail);
    if (run.ok) {
      bytes += run.text;
    } else {
      // Character by character: which of them have no code.
      for (qsizetype i = 0; i < others.size();) {
        const qsizetype end = CharacterEnd(others, i);
        const QString one = others.mid(i, end - i);
        platform::Converted c = platform::utf8_to_big5(one.toStdString(), platform::Unconvertible::Fail);
        if (c.ok) bytes += c.text;
        else if (refused) *refused += one;
        i = end;
      }
    }
    others.clear();
  };
  for (QChar c : text) {
    // ASCII is looked up as a single byte in both views, but other characters only in the ANSI
    // view. In the Big5 view they collect in others, as a single byte of 0x80 or above could be
    // read there as half of a pair.
    const int b = c.unicode() < 0x80 || encoding_ == esAnsi ? AnsiFromCodePoint(c.unicode()) : -1;
    if (b < 0 || c.isSurrogate()) {
      others += c;
      continue;
    }
    flush();
    bytes.push_back(static_cast<char>(b));
  }
  flush();
  return bytes;
}

std::string THexEditorGrid::WholeCharactersWithin(const QString& text, std::int64_t room) const {
  std::string bytes;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype start = i;
    i = CharacterEnd(text, i);
    const std::string one = BytesOfText(text.mid(start, i - start));
    // Measured before appending, so the result never exceeds room and never ends inside a
    // character: with room 3, "中文" yields only the two bytes of its first character. A refused
    // character has no bytes and does not stop the loop.
    if (static_cast<std::int64_t>(bytes.size() + one.size()) > room) break;
    bytes += one;
  }
  return bytes;
}

// Text composed by an input method (Chinese characters) is typed as it is
// committed.
void THexEditorGrid::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text is typed; text still being composed changes nothing in the data.
  if (!event->commitString().isEmpty()) TypeText(event->commitString());
  event->accept();
}

void THexEditorGrid::TypeText(const QString& text) {
  THexEditor& ed = editor_;
  if (ed.ReadOnlyView()) return;
  // In the hex area each ASCII character is offered to the model as a digit. Others are skipped
  // first, because narrowing them to char could turn them into something that looks like one.
  if (!ed.InCharArea()) {
    for (QChar c : text)
      if (c.unicode() < 0x80) ed.TypeHexDigit(static_cast<char>(c.unicode()));
  } else {
    QString refused;
    std::string bytes = BytesOfText(text, &refused);
    if (!refused.isEmpty()) emit CharactersRefused(refused);
    // Overwriting stops at the end of the data: only whole characters are
    // typed there, as a lead byte without its trail would be half of one.
    const std::int64_t room = ed.DataSize() - ed.CursorPosition();
    // Insert mode makes room as it types, so the limit applies only when overwriting.
    if (!ed.InsertMode() && static_cast<std::int64_t>(bytes.size()) > room) bytes = WholeCharactersWithin(text, room);
    for (char b : bytes) ed.TypeChar(static_cast<std::uint8_t>(b), false);
  }
  EnsureCursorVisible();
}

// ---------------------------------------------------------------- mouse, focus

void THexEditorGrid::mousePressEvent(QMouseEvent* e) {
  setFocus();
  if (e->button() != Qt::LeftButton) return;
  editor_.ClearSelection();
  int column = ColumnAt(static_cast<int>(e->position().x()));
  std::int64_t row = top_row_ + static_cast<std::int64_t>(e->position().y()) / row_height_;
  // A click below the last row counts as a click on the last row.
  row = std::min(row, RowCount() - 1);
  MoveToCell(column, row, false);
  if (e->type() != QEvent::MouseButtonDblClick) {
    // The selection starts after the caret has been placed, so a drag extends it from the clicked
    // cell.
    editor_.StartSelecting();
    mouse_selecting_ = true;
  }
}

void THexEditorGrid::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton) || !mouse_selecting_) return;
  int column = ColumnAt(static_cast<int>(e->position().x()));
  // A drag above the viewport stays on the first visible row. A drag below it yields a row past
  // the visible ones, and the move then scrolls down to it.
  std::int64_t row = top_row_ + std::max<std::int64_t>(0, static_cast<std::int64_t>(e->position().y())) / row_height_;
  row = std::min(row, RowCount() - 1);
  MoveToCell(column, row, true);
}

void THexEditorGrid::mouseReleaseEvent(QMouseEvent*) { mouse_selecting_ = false; }

void THexEditorGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void THexEditorGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // Ends selecting here because the release of Shift or of the mouse button may go to another
  // widget.
  editor_.StopSelecting();
  mouse_selecting_ = false;
  viewport()->update();
}

// ---------------------------------------------------------------- painting

void THexEditorGrid::ParseBig5(std::int64_t first, std::int64_t last) {
  // Parsing starts at a fixed 64 KB boundary before the range, so a row
  // shows the same characters wherever the view is scrolled.
  std::int64_t sync = (first / THexEditor::kWindowSize) * THexEditor::kWindowSize;
  std::int64_t size = editor_.DataSize();
  // Takes in one byte after the range, so that a lead byte at its end finds its trail. With empty
  // data this becomes -1, and the size test below returns with the cache left empty.
  last = std::min(last + 1, size - 1);
  big5_first_ = -1;
  if (size == 0 || first > last) return;
  auto bytes = editor_.BufferFromFile(sync, last - sync + 1);
  if (!bytes) return;
  big5_bytes_.assign(bytes->begin(), bytes->end());
  big5_roles_.assign(big5_bytes_.size(), 0);
  // Pairs are taken greedily from the boundary: whatever follows a lead byte is its trail,
  // whatever its value, and is skipped as a possible lead. A lead value in the very last byte of
  // the data keeps role 0 and is shown as a single byte.
  for (size_t i = 0; i < big5_bytes_.size(); ++i) {
    std::uint8_t b = big5_bytes_[i];
    if (b >= 0x81 && b <= 0xFE && i + 1 < big5_bytes_.size()) {
      big5_roles_[i] = 1;
      big5_roles_[i + 1] = 2;
      ++i;
    } else if (b >= 0x81 && b <= 0xFE && sync + static_cast<std::int64_t>(i) + 1 < size) {
      big5_roles_[i] = 1;  // its trail lies beyond the parsed range
    }
  }
  // Set last, so that a failed read above leaves the cache marked as empty.
  big5_first_ = sync;
}

int THexEditorGrid::Big5Role(std::int64_t pos) const {
  // Positions outside the parsed range count as single bytes, so the range must be parsed before
  // the roles are trusted.
  if (big5_first_ < 0 || pos < big5_first_) return 0;
  auto i = static_cast<size_t>(pos - big5_first_);
  return i < big5_roles_.size() ? big5_roles_[i] : 0;
}

QString THexEditorGrid::CharacterOf(std::int64_t pos) {
  const int b = editor_.GetByte(pos);
  if (b < 0) return QStringLiteral(" ");
  if (encoding_ == esBig5) {
    int role = Big5Role(pos);
    if (role != 0) {
      // Both bytes of a pair look up the same lead, so both cells return the same character. If
      // the pair has no conversion, both show the mask character.
      std::int64_t lead = role == 1 ? pos : pos - 1;
      int lb = editor_.GetByte(lead), tb = editor_.GetByte(lead + 1);
      if (lb >= 0 && tb >= 0) {
        const char pair[2] = {static_cast<char>(lb), static_cast<char>(tb)};
        auto text = platform::convert(std::string_view(pair, 2), platform::Codepage::Big5,
                                      platform::Codepage::Utf8, platform::Unconvertible::Fail);
        if (text.ok && !text.text.empty()) return QString::fromStdString(text.text);
      }
      return QString(mask_char_);
    }
  }
  char32_t cp = DisplayCharacter(editor_.Translation(), static_cast<std::uint8_t>(b),
                                 mask_white_spaces_, mask_char_.unicode());
  return QString::fromUcs4(&cp, 1);
}

QString THexEditorGrid::CellText(int column, std::int64_t row) {
  big5_first_ = -1;  // the data may have changed since the last parse
  return PaintedText(column, row);
}

QString THexEditorGrid::PaintedText(int column, std::int64_t row) {
  const std::int64_t size = editor_.DataSize();
  if (column == 0) {
    if (size == 0) {
      switch (offset_display_) {
        case odHex: return QStringLiteral("0x0") + offset_separator_;
        case odDec: return QStringLiteral("0") + offset_separator_;
        case odOctal: return QStringLiteral("o 0") + offset_separator_;
        case odNone: return QStringLiteral("   ");
      }
    }
    return OffsetText(row);
  }
  if (size == 0) return QStringLiteral("   ");
  if (column == 1) {
    for (int i = 0; i < 10; ++i)
      if (editor_.Marker(i) == row) return QString::number(i);
    return QStringLiteral(" ");
  }
  if (column == 2 * bytes_per_line_ + 2) return QStringLiteral(" ");
  std::int64_t pos = ByteOfCell(column, row);
  if (pos >= size) return QStringLiteral(" ");
  if (IsHexColumn(column)) {
    int b = editor_.GetByte(pos);
    bool first = (column - 2) % 2 == 0;
    // The first digit is the high half unless the nibbles are swapped: 0x4F shows as "4F", or as
    // "F4" when swapped.
    bool high = first != editor_.SwapNibbles();
    int v = high ? (b >> 4) : (b & 0x0F);
    return QString(QChar("0123456789ABCDEF"[v]));
  }
  // During a paint the visible range is already parsed and this is skipped. After CellText has
  // emptied the cache, it parses the one row that is needed.
  if (encoding_ == esBig5 && (big5_first_ < 0 || pos < big5_first_ ||
                              pos >= big5_first_ + static_cast<std::int64_t>(big5_roles_.size())))
    ParseBig5(row * bytes_per_line_, row * bytes_per_line_ + bytes_per_line_ - 1);
  return CharacterOf(pos);
}

void THexEditorGrid::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.setFont(font());
  const int xoff = -horizontalScrollBar()->value();
  const QColor text_color = palette().color(QPalette::Text);
  p.fillRect(viewport()->rect(), colors_.Background);
  const std::int64_t size = editor_.DataSize();
  const int rows = VisibleRows() + 1;
  const std::int64_t n = bytes_per_line_;
  const std::int64_t last_row = RowCount() - 1;
  if (encoding_ == esBig5 && size > 0)
    ParseBig5(top_row_ * n, std::min(size - 1, (top_row_ + rows) * n + n));
  const std::int64_t cursor = editor_.CursorPosition();
  const int cursor_col = CursorColumn();
  // The mirrored cell marks the same byte in the other area; on the hex side it is the first
  // digit.
  const int mirror_col = editor_.InCharArea() ? HexColumnOf(cursor, 0) : CharColumnOf(cursor);
  const bool focused = hasFocus();
  const bool selected_any = editor_.HasSelection();

  for (int r = 0; r < rows; ++r) {
    const std::int64_t row = top_row_ + r;
    if (row > last_row) break;
    const int y = r * row_height_;
    for (int c = 0; c < ColumnCount(); ++c) {
      const int x = ColumnX(c) + xoff;
      const int w = ColumnWidth(c);
      if (w == 0 || x > viewport()->width()) continue;
      if (x + w < 0) continue;
      QRect cell(x, y, w, row_height_);
      QColor fg = text_color, bg = colors_.Background;
      QString text = PaintedText(c, row);
      QRect text_rect = cell;
      if (c == 0) {
        fg = colors_.Offset;
      } else if (c == 1) {
        if (text != " ") {
          fg = colors_.PositionText;
          bg = colors_.PositionBackground;
        }
      } else if (size > 0 && c != 2 * n + 2) {
        const std::int64_t pos = ByteOfCell(c, row);
        if (pos < size) {
          const bool selected =
              selected_any && pos >= editor_.SelStart() && pos <= editor_.SelEnd();
          // Changed bytes are marked only in overwrite mode.
          const bool changed = !editor_.InsertMode() && editor_.ByteChanged(pos);
          if (changed) {
            fg = colors_.ChangedText;
            bg = colors_.ChangedBackground;
          } else if (IsHexColumn(c)) {
            // Groups alternate between two colours. With 2 bytes per group, columns 2 to 5 are
            // group 0 and use OddColumn, and columns 6 to 9 are group 1 and use EvenColumn.
            int group = (c - 2) / (2 * bytes_per_column_);
            fg = group % 2 == 0 ? colors_.OddColumn : colors_.EvenColumn;
          }
          if (selected) {
            // An unchanged hex digit turns its own colour into the background: blue (0, 0, 255)
            // gets yellow (255, 255, 0) text. Changed bytes and characters swap their two colours
            // instead.
            if (IsHexColumn(c) && !changed) {
              bg = fg;
              fg = TColors::Inverted(fg);
            } else {
              std::swap(fg, bg);
            }
          }
          if (IsCharColumn(c) && encoding_ == esBig5) {
            int role = Big5Role(pos);
            // Both cells of a pair draw the same two-cell character from the same left edge. The
            // second drawing is needed because filling the trail cell's background erases the
            // right half painted by the lead cell.
            if (role == 1) text_rect.setWidth(2 * char_width_);
            if (role == 2) text_rect.adjust(-char_width_, 0, 0, 0);
          }
        }
      }
      p.fillRect(cell, bg);
      p.setPen(fg);
      // The clip takes in the neighbouring cell of a Big5 pair, while other text is cut off at its
      // own cell.
      p.setClipRect(text_rect.united(cell));
      if (c == 1 && text != " ") {
        // Marker digits in a smaller proportional face.
        QFont marker(QStringLiteral("Arial"));
        if (font().pixelSize() > 0) marker.setPixelSize(std::max(1, font().pixelSize() * 3 / 4));
        else marker.setPointSizeF(font().pointSizeF() * 0.75);
        p.setFont(marker);
        p.drawText(text_rect, Qt::AlignCenter, text);
        p.setFont(font());
      } else {
        p.drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter, text);
      }
      p.setClipping(false);
      if (grid_line_width_) {
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(cell.topRight(), cell.bottomRight());
        p.drawLine(cell.bottomLeft(), cell.bottomRight());
      }
    }
    // Caret and frame are drawn after the row's cells, since a cell painted later would cover
    // them.
    if (!focused || row != cursor / n) continue;
    // The caret inverts its part of the cursor cell.
    QRect caret(ColumnX(cursor_col) + xoff, y + 1, char_width_, row_height_ - 2);
    if (caret_style_ == csLeftLine) caret.setWidth(2);
    if (caret_style_ == csBottomLine) caret.setTop(caret.bottom() - 1);
    // Difference with white turns each channel into 255 minus its value, so the caret stays
    // visible on changed, selected and plain cells alike. The normal mode has to be restored
    // before the frame and the next row are drawn.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.fillRect(caret, Qt::white);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The mirrored cell in the other area is framed.
    QRect mirror(ColumnX(mirror_col) + xoff, y, char_width_, row_height_);
    if (focus_frame_) {
      QStyleOptionFocusRect option;
      option.initFrom(this);
      option.rect = mirror;
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    } else {
      p.setPen(colors_.CursorFrame);
      p.setBrush(Qt::NoBrush);
      p.drawRect(mirror.adjusted(0, 0, -1, -1));
    }
  }
}

}  // namespace octrune
