#pragma once
// What every windowed program of the suite does at its start, beside its
// own work: Qt's standard dialogs and buttons speak Traditional Chinese like
// the programs, and the desktop knows the windows by the program's name.
class QCoreApplication;
class QGuiApplication;

namespace platform {

// Loads Qt's own Traditional-Chinese texts (qtbase_zh_TW of
// qt6-translations-l10n) into app; false when they are not installed.
bool load_qt_chinese_texts(QCoreApplication& app);

// Qt's Chinese texts, and program (the name of its desktop entry and
// executable, "scrivane", also its window class) with display_name ("Scrivane") as the name the
// desktop shows with its windows.
void start_desktop_program(QGuiApplication& app, const char* program, const char* display_name);

}  // namespace platform
