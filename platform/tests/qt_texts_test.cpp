// Qt's standard dialogs speak Traditional Chinese once the programs' start
// has loaded Qt's own texts.
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/qt/desktop_program.h"

namespace {

TEST(QtTexts, StandardButtonsSpeakChinese) {
  int argc = 1;
  char name[] = "platform_qt_tests";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QMessageBox before(QMessageBox::Question, "t", "q", QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(before.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));

  platform::start_desktop_program(app, "scrivane", "Scrivane");
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("scrivane"));
  // The window class on X11, which the entry's StartupWMClass names.
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("scrivane"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Scrivane"));

  QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Ok | QMessageBox::Cancel);
  box.show();
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("確定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));
  QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No);
  EXPECT_TRUE(buttons.button(QDialogButtonBox::Yes)->text().contains(QString::fromUtf8("是")));
}

}  // namespace
