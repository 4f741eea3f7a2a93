/*
 * Shows the two windows of the library, the about dialog and the message box for data errors. The
 * about dialog runs modally inside a widget session and hands back the number of the button that
 * closed it. Its site button opens the address that the settings file gives, or a built-in one.
 */
#include "dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "install.h"
#include "platform/codec.h"
#include "platform/gui/widget_session.h"
#include "platform/profile.h"

namespace orthel {

namespace {

constexpr const char* kBuiltInSite = "https://www.brenlow.example/";

QString from_utf8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

std::string about_site_address() {
  return platform::get_profile_string("About", "Site", kBuiltInSite, "ZEPHLINT.INI");
}

int show_about_dialog(void* owner) {
  // Declared before the dialog so that it is destroyed after it; the widgets must not outlive the
  // session. If the session cannot start, 0 comes back and nothing is shown.
  platform::WidgetSession session;
  if (!session.ok()) return 0;
  QDialog dialog(platform::WidgetSession::host_widget(owner));
  dialog.setObjectName("ABOUT_ZEPHLINT");
  dialog.setWindowTitle("Quorvel");
  QFont font = dialog.font();
  font.setFamilies({from_utf8("新細明體")});
  font.setPointSize(12);
  dialog.setFont(font);
  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(10, 10, 10, 10);
  // The picture of the install folder, centred at the top; none without it.
  auto* picture = new QLabel(&dialog);
  picture->setObjectName("picture");
  picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  const QImage image(QString::fromStdString(data_path("ZEPHLINT.BMP").string()));
  if (!image.isNull()) picture->setPixmap(QPixmap::fromImage(image));
  layout->addWidget(picture);
  auto* text = new QLabel(from_utf8("歡迎連到Brenlow網站下載更新程式及詞庫"), &dialog);
  text->setObjectName("1002");
  layout->addWidget(text);
  // Created without a parent; addLayout below hands it to the dialog's layout, which then owns it.
  auto* buttons = new QHBoxLayout;
  auto* site = new QPushButton(from_utf8("連到Brenlow網站"), &dialog);
  site->setObjectName("1000");
  auto* ok = new QPushButton("OK", &dialog);
  ok->setObjectName("1001");
  ok->setDefault(true);
  buttons->addWidget(site);
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  QObject::connect(site, &QPushButton::clicked, &dialog, [&dialog] {
    // The address is looked up at the click, so a changed setting counts at once. The dialog
    // closes with 1000 whether or not a browser could be opened.
    QDesktopServices::openUrl(QUrl(QString::fromStdString(about_site_address())));
    dialog.done(1000);
  });
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(1001); });
  const int result = dialog.exec();
  // Closing by Escape or the window frame makes exec return 0, which is reported as 2; that keeps
  // it apart from the 0 of a failed session.
  return result == 1000 || result == 1001 ? result : 2;
}

bool show_data_error_box(std::string_view big5_text, bool allow_offscreen) {
  // Only the message needs converting from Big5; the title is a literal of this source.
  return platform::show_library_message_box("資料錯誤", platform::big5_to_utf8(big5_text),
                                            platform::BoxIcon::Error, allow_offscreen);
}

}  // namespace orthel
