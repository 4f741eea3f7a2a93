#pragma once
// The mail program (postrel, beside the editor): started with an argument
// vector, and a running one reached over its hand-over socket.
#include <string>
#include <vector>

// The number of the message that asks a running mail program to take the
// file named by AppendAttach in section POSTREL as an attachment.
constexpr unsigned WM_APPEND_ATTACHMENT = 0x8003;

// Starts the mail program with the arguments (waiting when wait is set). A
// program that is missing, does not start or (waited for) fails is shown to
// the user; 1 on success, 0 when it ran and failed, -1 when it could not be
// started. %Error is set to match.
int start_mail_program(const std::vector<std::string>& args, bool wait);
// The address start: a composer window with the address as recipient.
int start_mail_program_with_address(const std::string& address);
// True when a mail program of this user is running and listening.
bool mail_program_running();
// Writes AppendAttach and sends WM_APPEND_ATTACHMENT; 1 when the running
// program took the file, 0 (shown) when it did not answer or refused.
int append_attachment_to_running_mail(const std::string& path);
