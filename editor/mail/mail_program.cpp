#include "editor/mail/mail_program.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "editor/core/run_outcome.h"
#include "editor/core/system_variables.h"
#include "editor/core/host.h"
#include "editor/links/main_ini.h"
#include "editor/links/program_runs.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/handover.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

constexpr const char* kMailProgram = "postrel";
// The mail program's status for a message sent whose hand-over stayed.
constexpr int kMailSentHandoverKept = 3;

std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }

void tell(const std::string& text) { editor_host().message_box_ok(text, "Postrel"); }

// A mail that did not go out: the box where someone reads it; a run
// without a window names the failure once (the mail program's own report
// is on the error stream already). The run's outcome holds it either way.
void tell_failure(const std::string& text, const std::string& report = {}) {
  const bool box = editor_host().can_ask_user();
  if (box) tell(text + report);
  note_run_failure("[mail] " + text, box);
}

// The list after `head` on a line of the mail program's report, up to the
// line's end or `end` (UTF-8); empty when no line has it.
std::string reported_list(const std::string& said, std::string_view head, std::string_view end = {}) {
  const std::size_t at = said.find(head);
  if (at == std::string::npos) return {};
  const std::size_t from = at + head.size();
  std::size_t to = said.find('\n', from);
  if (to == std::string::npos) to = said.size();
  if (!end.empty()) to = std::min(to, said.find(end, from));
  return said.substr(from, to - from);
}

// What a send that ended with an error did deliver, from the mail
// program's report: who got the mail and who did not, or which of mail and
// article went. Empty when nothing went (Big5).
std::string partly_sent_text(const std::string& said) {
  const std::string got = reported_list(said, "postrel: the message went to: ");
  if (said.find("the article was posted, but the mail was not sent") != std::string::npos)
    return b5("新聞已貼出，但郵件沒有寄出");
  if (got.empty()) return {};
  std::string text = b5("郵件已寄給 ") + platform::utf8_to_big5(got);
  const std::string missed = reported_list(said, "for those it did not reach (", ")");
  if (!missed.empty()) text += b5("；沒有寄給 ") + platform::utf8_to_big5(missed);
  if (said.find("the mail went out, but the article was not posted") != std::string::npos)
    text += b5("；新聞沒有貼出");
  return text;
}

// The mail program's report as the box shows it (Big5): its own messages,
// one a line without its name; a long one is cut.
std::string mail_report_text(const std::string& utf8) {
  const std::string text = companion_messages(utf8, "postrel", 4000);
  return text.empty() ? std::string() : platform::utf8_to_big5("：") + text;
}

}  // namespace

int start_mail_program(const std::vector<std::string>& args, bool wait) {
  command_results.error = 1;
  const std::filesystem::path program = companion_path(kMailProgram);
  if (program.empty()) {
    tell_failure(b5("找不到郵件程式 postrel（應在編輯器的程式資料夾中）"));
    return -1;
  }
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  // An unattended send says what became of the message on its error
  // stream (why it failed, who got it, where it is kept): caught here so
  // that the user, who sees no terminal, is told.
  const std::filesystem::path report = wait ? platform::create_temp_file("QX", ".TMP") : std::filesystem::path();
  const ProgramRun run = run_program(argv, wait, false, report);
  std::string said;
  if (!report.empty()) {
    platform::read_whole_file(report, said);
    std::error_code ec;
    std::filesystem::remove(report, ec);
    if (!said.empty()) std::fwrite(said.data(), 1, said.size(), stderr);
  }
  if (!run.started) {
    tell_failure(b5("郵件程式無法啟動：") + platform::utf8_to_big5(run.error));
    return -1;
  }
  if (wait && run.exit_code != 0) {
    // Mail that reached some of its recipients went: the user is told who
    // got it and who did not, never that it was not sent.
    std::string partly = partly_sent_text(said);
    // Status 3: the message went, but its hand-over could not be cleared;
    // the mail program recorded it as sent so that it never goes twice.
    if (partly.empty() && run.exit_code == kMailSentHandoverKept)
      partly = b5("郵件已寄出，但郵件程式無法清除交接檔案（已記為寄出，不會再寄一次）");
    tell_failure(partly.empty() ? b5("郵件沒有寄出（郵件程式結束碼 ") + std::to_string(run.exit_code) + b5("）") : partly,
                 mail_report_text(said));
    return 0;
  }
  command_results.error = 0;
  return 1;
}

int start_mail_program_with_address(const std::string& address) {
  return start_mail_program({address}, false) > 0 ? 1 : 0;
}

bool mail_program_running() { return platform::handover_listener_exists(kMailProgram); }

int append_attachment_to_running_mail(const std::string& path) {
  command_results.error = 1;
  if (!platform::write_profile_string("POSTREL", "AppendAttach", path, main_ini_name())) {
    tell_failure(b5("無法寫入郵件交接檔案 ") + platform::name_from_system(platform::profile_path(main_ini_name())) +
                 ": " + path);
    return 0;
  }
  // The message names the INI the key is in: a mail program started
  // without it (by [mailnew], or by hand) finds the key all the same.
  platform::HandoverMessage message;
  message.number = WM_APPEND_ATTACHMENT;
  message.payload = platform::profile_path(main_ini_name());
  const auto answer = platform::send_handover(kMailProgram, message, std::chrono::seconds(10));
  if (!answer || *answer == 0) {
    // Busy with a send, or no answer: it did not take it.
    platform::write_profile_string("POSTREL", "AppendAttach", "", main_ini_name());
    tell_failure(b5(answer ? "郵件程式沒有加入附件 " : "郵件程式沒有回應，沒有加入附件 ") + path +
                 b5(answer ? "（正在寄信，請等寄完再加）" : ""));
    return 0;
  }
  command_results.error = 0;
  return 1;
}
