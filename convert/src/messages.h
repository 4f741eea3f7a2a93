#pragma once
// The library's message boxes. Each message goes to a sink when a host or
// a test installed one; else to a real message box where there is a
// display, and to stderr where there is none.
#include <functional>
#include <string>
#include <string_view>

namespace tranzel {

enum class MessageKind { Error, Warning, Information };

using MessageSink = std::function<void(MessageKind, std::string_view text)>;

void show_message(MessageKind kind, std::string_view text);
// Installs a sink; an empty one restores the default. Returns the old one.
MessageSink set_message_sink(MessageSink sink);

// Without a sink, a message is a message box where the presenter can show
// one (it returns false where there is no display) and a line on stderr
// otherwise. The exports install the dialog part's presenter.
using MessagePresenter = bool (*)(MessageKind, std::string_view text);
void set_message_presenter(MessagePresenter presenter);

// While one lives, this thread's messages wait; they are shown, in order,
// when it goes. A message box runs a modal loop in which the host may call
// the library again: the exports hold their messages while they hold the
// state's lock.
class MessagesHeld {
 public:
  MessagesHeld();
  ~MessagesHeld();
  MessagesHeld(const MessagesHeld&) = delete;
  MessagesHeld& operator=(const MessagesHeld&) = delete;

 private:
  bool outermost_;
};

}  // namespace tranzel
