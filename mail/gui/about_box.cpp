/*
 * Shows the about box and hides the debug switch in it. Key presses go through the word matcher
 * and double clicks on the picture through the event filter; both end in SetDebugMode, which
 * changes the flag in the shared Program. The send button passes the lines of the debug list over
 * a UDPClient socket to the configured server, one datagram a line.
 */
#include "about_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cctype>

#include "mail/core/wsockets.h"

namespace postrel {

namespace {
const char* const kWords[2] = {"vatro", "silkmar"};
const QString kSendCaption = QStringLiteral("傳錯誤訊息給Dravik");
}  // namespace

int WordMatcher::Key(char key) {
  // The cast to unsigned char is needed because tolower is undefined for negative char values
  // other than EOF.
  const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
  // The first letter picks the word, which works because the two words start differently. "vatro"
  // runs typed_ from 1 to 5 and returns 1. A wrong key drops the progress and is not itself tried
  // as a first letter.
  if (word_ == 0) {
    for (int w = 0; w < 2; ++w)
      if (k == kWords[w][0]) word_ = w + 1;
    typed_ = word_ ? 1 : 0;
  } else if (k == kWords[word_ - 1][typed_]) {
    ++typed_;
  } else {
    word_ = 0;
    typed_ = 0;
  }
  if (word_ && typed_ == std::char_traits<char>::length(kWords[word_ - 1])) {
    const int done = word_;
    word_ = 0;
    typed_ = 0;
    return done;
  }
  return 0;
}

TAboutBox::TAboutBox(Program& program, std::function<std::vector<std::string>()> debug_list,
                     QWidget* parent)
    : QDialog(parent), program_(program), debug_list_(std::move(debug_list)) {
  setObjectName(QStringLiteral("TAboutBox"));
  setWindowTitle(QStringLiteral("關於 Tarvex電子郵遞系統"));
  auto* layout = new QVBoxLayout(this);
  imgPicture = new QLabel(QStringLiteral("✉"), this);
  imgPicture->setAlignment(Qt::AlignCenter);
  // A QLabel has no click signal, so the picture and the links are watched through eventFilter.
  imgPicture->installEventFilter(this);
  layout->addWidget(imgPicture);
  layout->addWidget(new QLabel(QStringLiteral("Tarvex電子郵遞系統V1.2"), this));
  layout->addWidget(new QLabel(QStringLiteral("Brenlow"), this));
  const auto link = [this, layout](const QString& text, const char* name) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    layout->addWidget(label);
    return label;
  };
  lblEmail = link(QStringLiteral("Email: ") + QString::fromLatin1(kMakerSupportAddress), "lblEmail");
  lblWeb = link(QStringLiteral("網址: ") + QString::fromLatin1(kMakerWebAddress), "lblWeb");
  lblTel = link(QStringLiteral("電話: (02) 0000-0000"), "lblTel");
  btnSendDebug = new QPushButton(kSendCaption, this);
  btnSendDebug->setVisible(false);
  // Neither button takes the keyboard focus, so typed letters and spaces reach keyPressEvent of
  // the dialog.
  btnSendDebug->setFocusPolicy(Qt::NoFocus);
  connect(btnSendDebug, &QPushButton::clicked, this, &TAboutBox::btnSendDebugClick);
  layout->addWidget(btnSendDebug);
  auto* ok = new QPushButton(QStringLiteral("確定"), this);
  ok->setFocusPolicy(Qt::NoFocus);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok);
}

// Leaves the send button alone: typing a word changes the flag and the title, while showing or
// hiding the button is left to the double click.
void TAboutBox::SetDebugMode(bool on) {
  program_.debug_mode = on;
  setWindowTitle(on ? QStringLiteral("關於 Tarvex電子郵遞系統--偵錯模式")
                    : QStringLiteral("關於 Tarvex電子郵遞系統--正常模式"));
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  // Key takes a plain char, so only single ASCII characters are passed. Shift alone has no text
  // and does not disturb a word in progress.
  if (text.size() == 1 && text[0].unicode() < 128) {
    const int word = matcher_.Key(static_cast<char>(text[0].unicode()));
    if (word) SetDebugMode(word == 1);
  }
  QDialog::keyPressEvent(event);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == imgPicture && event->type() == QEvent::MouseButtonDblClick) {
    SetDebugMode(!program_.debug_mode);
    btnSendDebug->setVisible(program_.debug_mode);
    return true;
  }
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // With no callback set, the click falls through to the default handling instead of calling an
    // empty std::function, which would throw.
    if (watched == lblEmail && write_to_maker) {
      write_to_maker();
      return true;
    }
    if ((watched == lblWeb || watched == lblTel) && open_web_page) {
      open_web_page();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TAboutBox::btnSendDebugClick() {
  // The list holds message text: it goes only to a server the user set.
  if (program_.settings.debug_server.empty()) {
    btnSendDebug->setText(QStringLiteral("未設定偵錯伺服器, 沒有傳送"));
    return;
  }
  btnSendDebug->setEnabled(false);
  btnSendDebug->setText(QStringLiteral("傳送中,請等待"));
  TUDPClient remote;
  remote.Host = program_.settings.debug_server;
  remote.Port = "9999";
  // The list is fetched only once the socket is open. The caption and the button are restored
  // whether or not Open succeeded.
  if (remote.Open())
    for (const auto& line : debug_list_()) remote.Send(line);
  remote.Close();
  btnSendDebug->setText(kSendCaption);
  btnSendDebug->setEnabled(true);
}

}  // namespace postrel
