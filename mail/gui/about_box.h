#pragma once
// TAboutBox: the about box. Typing the word "vatro" switches debug mode on,
// "silkmar" off; a double click on the picture toggles it and shows the
// button that sends the debug list to the debugging server of the settings
// ([setup] debugServer, empty by default: then nothing is sent). A click on
// the support address writes to the maker, on the web address or the
// telephone number opens the maker's web page.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "program.h"

class QLabel;
class QPushButton;

namespace postrel {

inline constexpr const char* kMakerWebAddress = "https://www.brenlow.example/";
inline constexpr const char* kMakerSupportAddress = "support@brenlow.example";

// The hidden-word matcher, kept apart from the box so it is tested alone.
class WordMatcher {
 public:
  // Returns 1 when word 1 was completed, 2 for word 2, else 0.
  int Key(char key);

 private:
  int word_ = 0;
  std::size_t typed_ = 0;
};

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  // debug_list gives the lines to send.
  TAboutBox(Program& program, std::function<std::vector<std::string>()> debug_list,
            QWidget* parent = nullptr);
  QLabel* imgPicture = nullptr;
  QLabel* lblEmail = nullptr;
  QLabel* lblWeb = nullptr;
  QLabel* lblTel = nullptr;
  QPushButton* btnSendDebug = nullptr;
  // What the address lines do when clicked (set by the first window).
  std::function<void()> write_to_maker;
  std::function<void()> open_web_page;
  void SetDebugMode(bool on);
 public slots:
  void btnSendDebugClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Program& program_;
  std::function<std::vector<std::string>()> debug_list_;
  WordMatcher matcher_;
};

}  // namespace postrel
