/*
 * Shows the pop-up message, the OK/Cancel box and the file dialogs as Qt windows, turning Big5
 * text into QString on the way in. The pop-up is modeless and lives in popup and popup_label,
 * which are set together when it is made and dropped together when it closes. The box and the file
 * dialog run exec() and return only once the user has answered. The file dialog takes its settings
 * from the request and writes the chosen names and filter row back into it.
 */
#include "editor/dialogs/qt/dialog_windows.h"

#include <algorithm>

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/codec.h"
#include "platform/paths.h"

std::function<void(const QKeyEvent&)> forward_dialog_key;

namespace {

QString from_big5(std::string_view text) { return QString::fromStdString(platform::big5_to_utf8(text)); }

// Turns null by itself when Qt deletes the frame, for instance along with its owner. popup_label
// is a plain pointer to a child of that frame, so it may be used only while popup is not null.
QPointer<QFrame> popup;
QLabel* popup_label = nullptr;

// The pop-up message QX_POPUP_MESSAGE: no caption, one centred text.
QFrame* make_popup(QWidget* owner) {
  auto* frame = new QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  frame->setObjectName("popup_message");
  frame->setAttribute(Qt::WA_ShowWithoutActivating);
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->setFrameShape(QFrame::Box);
  frame->setLineWidth(2);
  QFont font(QStringLiteral("新細明體"));
  font.setPointSize(11);
  frame->setFont(font);
  auto* layout = new QVBoxLayout(frame);
  popup_label = new QLabel(frame);
  popup_label->setObjectName("1101");
  popup_label->setAlignment(Qt::AlignCenter);
  layout->addWidget(popup_label);
  // 178 x 77 dialog units of an 11-point font.
  const QFontMetrics m(font);
  // A horizontal dialog unit is a quarter of the average character width, a vertical one an eighth
  // of the height: a font of 8 x 16 pixels gives 356 x 154.
  frame->resize(m.averageCharWidth() * 178 / 4, m.height() * 77 / 8);
  return frame;
}

}  // namespace

void show_qt_popup_message(QWidget* owner, std::string_view text) {
  if (!popup) {
    // Only the first text makes and centres the window; later ones reuse it where it stands.
    popup = make_popup(owner);
    const QRect over = owner ? owner->window()->frameGeometry()
                             : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect());
    popup->move(over.center() - QPoint(popup->width() / 2, popup->height() / 2));
  }
  popup_label->setText(from_big5(text));
  popup->show();
  popup->raise();
  // Paints at once instead of waiting for the event loop, which a busy macro may not reach for a
  // while.
  popup->repaint();
}

void close_qt_popup_message() {
  if (popup) popup->close();
  // WA_DeleteOnClose deletes the frame only later, so the pointer is cleared by hand; otherwise a
  // new message right after closing would reuse the dying window.
  popup = nullptr;
  popup_label = nullptr;
}

QWidget* qt_popup_message_window() { return popup.data(); }

bool ask_qt_ok_cancel(std::string_view text, std::string_view caption) {
  QMessageBox box(QMessageBox::Question, from_big5(caption), from_big5(text), QMessageBox::Ok | QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Ok);
  return box.exec() == QMessageBox::Ok;
}

QString qt_name_filter(const std::string& description, const std::string& patterns) {
  QString shown = from_big5(description);
  QString wild;
  for (const QChar c : from_big5(patterns)) {
    if (c == u';') wild += u' ';
    else if (c.isLetter() && c.unicode() < 128) wild += QStringLiteral("[%1%2]").arg(c.toLower()).arg(c.toUpper());
    else wild += c;
  }
  return shown + QStringLiteral(" (") + wild + u')';
}

bool run_qt_file_dialog(QWidget* parent, FileDialogRequest& request) {
  QFileDialog dialog(parent, from_big5(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile
                                  : request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  QStringList filters;
  for (const auto& [description, patterns] : request.filters) filters << qt_name_filter(description, patterns);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filter_index counts from 1. With three filters, 0 selects row 0 and 9 selects row 2.
    const int index = std::clamp(request.filter_index, 1, static_cast<int>(filters.size())) - 1;
    dialog.selectNameFilter(filters[index]);
  }
  // The row of a filter as the dialog names it (with or without its
  // patterns), or -1.
  const auto row_of = [&request, &filters](const QString& chosen) -> int {
    for (int i = 0; i < static_cast<int>(filters.size()); ++i)
      if (chosen == filters[i] || chosen == from_big5(request.filters[static_cast<std::size_t>(i)].first)) return i;
    return -1;
  };
  // A name typed without an extension gets the one of the filter chosen
  // (its first pattern, when that names one), else the default.
  const auto suffix_for = [&request, row_of](const QString& chosen) {
    const int i = row_of(chosen);
    if (i >= 0) {
      const std::string& patterns = request.filters[static_cast<std::size_t>(i)].second;
      const std::string first = patterns.substr(0, patterns.find(';'));
      const auto dot = first.rfind('.');
      // "*.doc;*.dot" yields "doc". "*.tar.gz" has its last dot at 5 and "*.*" holds a wildcard,
      // so both fall back to the default extension.
      if (first.rfind("*.", 0) == 0 && dot == 1 && first.find_first_of("*?[", 2) == std::string::npos)
        return from_big5(first.substr(2));
    }
    return from_big5(request.default_extension);
  };
  if (request.save) {
    // Set once for the filter selected at the start, since filterSelected reports only later
    // choices.
    dialog.setDefaultSuffix(suffix_for(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, suffix_for](const QString& f) { dialog.setDefaultSuffix(suffix_for(f)); });
  } else if (!request.default_extension.empty()) {
    dialog.setDefaultSuffix(from_big5(request.default_extension));
  }
  dialog.setDirectory(QString::fromStdString(platform::name_to_system(request.folder)));
  if (!request.file_name.empty()) dialog.selectFile(QString::fromStdString(platform::name_to_system(request.file_name)));
  // Cancelling leaves chosen and filter_index as the caller set them.
  if (dialog.exec() != QDialog::Accepted) return false;
  request.chosen.clear();
  for (const QString& path : dialog.selectedFiles()) request.chosen.push_back(platform::name_from_system(path.toStdString()));
  const int chosen_filter = row_of(dialog.selectedNameFilter());
  if (chosen_filter >= 0) request.filter_index = chosen_filter + 1;
  return !request.chosen.empty();
}
