/*
 * Two ways to answer a question: BoxQuestions shows a modal message box and waits, while
 * LogQuestions writes the text down and answers at once. Both pass the text through Shown, which
 * turns CRLF into a plain line feed.
 */
#include "questions.h"

#include <QMessageBox>
#include <cstdio>

namespace postrel {

namespace {
QString Shown(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
}  // namespace

Answer BoxQuestions::Ask(const QString& text, const QString& title, Buttons buttons, Icon icon) {
  QMessageBox box(parent_);
  box.setWindowTitle(title);
  box.setText(Shown(text));
  switch (icon) {
    case Icon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case Icon::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case Icon::Error:
      box.setIcon(QMessageBox::Critical);
      break;
    case Icon::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case Icon::None:
      break;
  }
  switch (buttons) {
    case Buttons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case Buttons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case Buttons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case Buttons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    // A result other than Ok, Yes or No counts as Cancel, so callers should treat Cancel as "do
    // nothing".
    default:
      return Answer::Cancel;
  }
}

// Line breaks in the text become spaces, so "a\r\nb" is logged as "a b". A question with a Yes
// button is answered Yes, even when No or Cancel is offered: the caller's Yes branch runs with
// nobody confirming it.
Answer LogQuestions::Ask(const QString& text, const QString& title, Buttons buttons, Icon) {
  const QString line = title + QStringLiteral(": ") + Shown(text).replace('\n', ' ');
  asked << line;
  std::fprintf(stderr, "postrel: %s\n", line.toUtf8().constData());
  return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
}

}  // namespace postrel
