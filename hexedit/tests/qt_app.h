#pragma once
// One QApplication for the whole test program, made before any widget.
#include <QApplication>

namespace octrune::test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "octrune_gui_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down from a static destructor at exit
  // races Qt's own global objects.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A base to list before the widget members of a fixture.
struct WithApp {
  WithApp() { App(); }
};

}  // namespace octrune::test
