#pragma once
// The main window's dialogs answered from a script, with what the window
// said recorded: the window tests drive it without a user.
#include <QFont>
#include <QImage>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <utility>

#include "gui/sample1.h"

namespace octrune {

// Answers the window's questions from a script and records what it said.
struct Script {
  std::deque<std::optional<QString>> inputs;
  std::deque<TDialogs::Answer> confirms;
  std::deque<std::optional<QString>> file_names;
  std::optional<std::pair<int, int>> convert;
  QStringList errors, messages, questions;
  QStringList folders;  // where each file dialog started
};

class ScriptedDialogs : public TDialogs {
 public:
  explicit ScriptedDialogs(Script& s) : s_(s) {}
  std::optional<QString> InputBox(const QString&, const QString&, const QString&) override {
    return Next(s_.inputs);
  }
  Answer Confirm(const QString& text) override {
    s_.questions << text;
    if (s_.confirms.empty()) return Cancel;
    Answer a = s_.confirms.front();
    s_.confirms.pop_front();
    return a;
  }
  void Error(const QString& text) override { s_.errors << text; }
  void Message(const QString& text) override { s_.messages << text; }
  std::optional<QString> OpenFileName(bool&, const QString& folder) override {
    s_.folders << folder;
    return Next(s_.file_names);
  }
  std::optional<QString> SaveFileName(const QString& folder) override {
    s_.folders << folder;
    return Next(s_.file_names);
  }
  std::optional<std::pair<int, int>> ConvertTypes(const QString&) override { return s_.convert; }
  std::optional<QFont> ChooseFont(const QFont&) override { return std::nullopt; }
  bool PrinterSetup(QPrinter&) override { return false; }
  void ShowPreview(const QImage&) override {}

 private:
  static std::optional<QString> Next(std::deque<std::optional<QString>>& q) {
    if (q.empty()) return std::nullopt;
    const bool given = q.front().has_value();
    const QString text = given ? *q.front() : QString();
    q.pop_front();
    if (!given) return std::nullopt;
    return text;
  }
  Script& s_;
};

}  // namespace octrune
