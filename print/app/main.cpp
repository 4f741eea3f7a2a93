// Prentis, the print program: lays out control-code documents and prints,
// previews or exports them.
#include <QApplication>

#include <string>
#include <vector>

#include "prentis_app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  prentis::CPrentisApp prentis_app(std::move(words));
  if (!prentis_app.InitInstance()) return prentis_app.exit_code();
  // Interactive runs keep the program open for the main frame; until it
  // exists there is nothing to wait for.
  return prentis_app.exit_code();
}
