#pragma once
// The files that commands other than [save] write ([copy], [move],
// [savemark], the converters, [record], [getimm], ...): each target is
// checked here and written as a save writes, and a refusal or failure is
// reported with the command, the file and the reason.
#include <string>
#include <string_view>

// Whether a command may write target (a Big5 name): not a folder, device,
// FIFO or socket, nor a file this user may not write, nor the file the
// command reads (source, a Big5 name; empty for none), nor an open
// document's file unless the user, asked in the window, lets it (a run
// without a window refuses). A refusal is reported and gives false.
bool may_write_target(std::string_view command, const std::string& target, const std::string& source = {});

// Writes bytes as the whole of target once may_write_target lets it: a
// new file beside it renamed into place, its mode kept, a link written
// through, a write-protected file, FIFO or device refused; an open
// document's file is backed up first as a save backs it up. False, with
// the reason reported, when target was not written.
bool write_command_file(std::string_view command, const std::string& target, std::string_view bytes,
                        const std::string& source = {});

// Reports why a command could not write target (the system's reason or
// the writer's error text).
void report_write_failure(std::string_view command, const std::string& target, std::string_view reason);
