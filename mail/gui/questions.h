#pragma once
// Every message box and question of Postrel goes through Questions, so that
// tests script the answers and unattended runs (/send, /noerr) never wait
// for a person: there the text goes to the standard error stream and the
// first button is taken.
#include <QString>
#include <QStringList>

class QWidget;

namespace postrel {

enum class Answer { Ok, Cancel, Yes, No };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Warning, Error, Question };

class Questions {
 public:
  virtual ~Questions() = default;
  virtual Answer Ask(const QString& text, const QString& title, Buttons buttons = Buttons::Ok,
                     Icon icon = Icon::None) = 0;
};

class BoxQuestions : public Questions {
 public:
  explicit BoxQuestions(QWidget* parent = nullptr) : parent_(parent) {}
  Answer Ask(const QString& text, const QString& title, Buttons buttons, Icon icon) override;

 private:
  QWidget* parent_;
};

class LogQuestions : public Questions {
 public:
  Answer Ask(const QString& text, const QString& title, Buttons buttons, Icon icon) override;
  QStringList asked;  // what was written, for the exit report
};

}  // namespace postrel
