#pragma once
// The library's message boxes. Without a window system of its own the
// library hands each message to a sink: by default a line on stderr; a host
// or a test may install its own.
#include <functional>
#include <string>
#include <string_view>

namespace tranzel {

enum class MessageKind { Error, Warning, Information };

using MessageSink = std::function<void(MessageKind, std::string_view text)>;

void show_message(MessageKind kind, std::string_view text);
// Installs a sink; an empty one restores the default. Returns the old one.
MessageSink set_message_sink(MessageSink sink);

}  // namespace tranzel
