/*
 * Routes each message to the first outlet that takes it: this thread's waiting list while a hold
 * lives, then the sink, then the presenter, then stderr. Sink and presenter are shared by the
 * whole process, the waiting list belongs to one thread.
 */
#include "convert/src/messages.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace tranzel {

namespace {
MessageSink& sink() {
  static MessageSink s;
  return s;
}
MessagePresenter g_presenter = nullptr;

// This thread's messages held back by a MessagesHeld.
struct Held {
  bool holding = false;
  std::vector<std::pair<MessageKind, std::string>> messages;
};
Held& held() {
  thread_local Held h;
  return h;
}
}  // namespace

void set_message_presenter(MessagePresenter presenter) { g_presenter = presenter; }

MessagesHeld::MessagesHeld() : outermost_(!held().holding) { held().holding = true; }

// An inner hold leaves the messages to the outermost one, so nesting shows them once.
MessagesHeld::~MessagesHeld() {
  if (!outermost_) return;
  std::vector<std::pair<MessageKind, std::string>> messages = std::move(held().messages);
  // The hold ends before the showing, or show_message would queue each message again.
  held() = {};
  try {
    for (const auto& [kind, text] : messages) show_message(kind, text);
  } catch (...) {
    // A sink that throws loses the messages after it, not the process.
  }
}

void show_message(MessageKind kind, std::string_view text) {
  if (held().holding) {
    held().messages.emplace_back(kind, text);
    return;
  }
  if (sink()) {
    sink()(kind, text);
    return;
  }
  if (g_presenter && g_presenter(kind, text)) return;
  const char* tag = kind == MessageKind::Error ? "error" : kind == MessageKind::Warning ? "warning" : "note";
  // The view need not end in a zero byte, so its length goes along.
  std::fprintf(stderr, "tranzel %s: %.*s\n", tag, static_cast<int>(text.size()), text.data());
}

MessageSink set_message_sink(MessageSink s) {
  MessageSink old = std::move(sink());
  sink() = std::move(s);
  return old;
}

}  // namespace tranzel
