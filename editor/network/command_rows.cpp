/*
 * Lists the macro commands for FTP and HTTP transfers with the functions that run them, and hands
 * the table out as a span.
 */
#include "editor/network/command_rows.h"

#include "editor/network/ftp_session.h"
#include "editor/network/http_download.h"

namespace {

const CommandEntry rows[] = {
    {"login", 0, 0, cmd_login},
    {"logout", 0, 0, cmd_logout},
    {"download", 0, 0, cmd_download},
    {"upload", 0, 0, cmd_upload},
    {"ftp.cd", 0, 0, cmd_ftp_cd},
    {"ftp.md", 0, 0, cmd_ftp_md},
    {"ftp.rd", 0, 0, cmd_ftp_rd},
    {"ftp.del", 0, 0, cmd_ftp_del},
    {"ftp.ren", 0, 0, cmd_ftp_ren},
    {"ftp.dir", 0, 0, cmd_ftp_dir},
    {"ls", 0, 0, cmd_ftp_dir},
    {"http.get", 0, 0, cmd_http_get},
    {"geturl", 0, 0, cmd_http_get},
};

}  // namespace

// The table has static storage, so the span stays valid after the call.
std::span<const CommandEntry> network_command_rows() { return rows; }
