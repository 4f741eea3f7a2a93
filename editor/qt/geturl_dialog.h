#pragma once
// The dialog "下載 HTTP 檔案" (QX_GETURL_DIALOG) of [http.get]: the address,
// the local file it proposes, and the open-after-download box. What it
// remembers and the download live in the engine (network/http_download).
#include <QDialog>

class QCheckBox;
class QLineEdit;

class GetUrlDialog : public QDialog {
 public:
  explicit GetUrlDialog(QWidget* parent = nullptr);
  void confirm();  // OK
  void browse();   // 1202 "..."

 private:
  QLineEdit* url_ = nullptr;     // 1263
  QLineEdit* local_ = nullptr;   // 1147
  QCheckBox* open_ = nullptr;    // 1264
};

// Shows the dialog modally; installed as show_geturl_dialog.
int show_qt_geturl_dialog();
