#include "convert/src/messages.h"

#include <cstdio>

namespace tranzel {

namespace {
MessageSink& sink() {
  static MessageSink s;
  return s;
}
MessagePresenter g_presenter = nullptr;
}  // namespace

void set_message_presenter(MessagePresenter presenter) { g_presenter = presenter; }

void show_message(MessageKind kind, std::string_view text) {
  if (sink()) {
    sink()(kind, text);
    return;
  }
  if (g_presenter && g_presenter(kind, text)) return;
  const char* tag = kind == MessageKind::Error ? "error" : kind == MessageKind::Warning ? "warning" : "note";
  std::fprintf(stderr, "tranzel %s: %.*s\n", tag, static_cast<int>(text.size()), text.data());
}

MessageSink set_message_sink(MessageSink s) {
  MessageSink old = std::move(sink());
  sink() = std::move(s);
  return old;
}

}  // namespace tranzel
