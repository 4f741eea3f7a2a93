#pragma once
// The application object of the print program: start-up from the command
// line, the profile and the printer, and the profile written at exit.
#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "prentis_startup.h"
#include "qt_printer_source.h"

namespace prentis {

class CPrentisApp : public QObject, public StartupHost {
  Q_OBJECT
 public:
  explicit CPrentisApp(std::vector<std::string> words);
  ~CPrentisApp() override;

  // The start-up sequence; false when the program is to end at once.
  bool InitInstance();
  int exit_code() const { return result_.succeeded ? 0 : 1; }

  void message_box(const std::string& text, const std::string& caption) override;
  bool open_document(PrentisRun& run) override;

 private:
  std::vector<std::string> words_;
  QtPrinterSource printers_;
  PrentisRun run_;
  StartupResult result_;
};

}  // namespace prentis
