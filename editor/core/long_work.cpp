#include "editor/core/long_work.h"

#include <algorithm>
#include <string>

#include "editor/core/errors.h"
#include "editor/core/host.h"
#include "editor/core/messages.h"

namespace {

constexpr int MSG_WORKING_PERCENT = 294;
// Work that ends sooner shows nothing: the line would only flicker.
constexpr auto SHOW_AFTER = std::chrono::milliseconds(300);

// The message's %d is the percentage and %% a percent sign; nothing else in
// the (editable) message file is taken as a field.
std::string working_text(int percent) {
  const std::string format = message_file_text(MSG_WORKING_PERCENT);
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'd' || format[i + 1] == '%')) {
      out += format[i + 1] == 'd' ? std::to_string(percent) : "%";
      ++i;
      continue;
    }
    out += format[i];
  }
  return out.empty() ? std::to_string(percent) + "%" : out;
}

}  // namespace

LongWork::LongWork(std::int64_t total) : total_(std::max<std::int64_t>(total, 1)), start_(std::chrono::steady_clock::now()) {}

LongWork::~LongWork() {
  if (shown_ >= 0 && message_line.progress_enabled) write_message_line("");
}

bool LongWork::step(std::int64_t done) {
  editor_host().keep_alive(false);
  if (error_number == ERR_USER_BREAK) return false;
  if (!message_line.progress_enabled || std::chrono::steady_clock::now() - start_ < SHOW_AFTER) return true;
  const int percent = static_cast<int>(std::clamp<std::int64_t>(done * 100 / total_, 0, 100));
  if (percent != shown_) {
    shown_ = percent;
    write_message_line(working_text(percent));
  }
  return true;
}
