#pragma once
// The built-ins that reach outside the editor's text: INI files ([getini],
// [writeini]), the registry ([getreg], [writereg], [delreg]), the
// environment ([getenv]), a function of a shared library ([rundll]) and the
// calculator over an expression or the marked block ([cal], [mul], [sum],
// [avg]). Results go to %String, %Env, %Error and %CalResult; wrong use
// sets error 79 with a detail naming the command.
#include <string>
#include <string_view>

#include "platform/registry.h"

int cmd_rundll(const char* text, int length);
int cmd_writeini(const char* text, int length);
int cmd_getini(const char* text, int length);
int cmd_getreg(const char* text, int length);
int cmd_writereg(const char* text, int length);
int cmd_delreg(const char* text, int length);
int cmd_getenv(const char* text, int length);
// [mul], [sum] and [avg], told apart by the keyword's first letter.
int cmd_mul(const char* text, int length);
int cmd_cal(const char* text, int length);

// %Env: the text read by the last [getenv].
extern std::string env_text;
// Binds %Env (start-up; again harmless).
void register_system_builtin_variables();

// The root named at the start of a key path (case-insensitive prefix) and
// the sub-key after the first backslash (empty: the root itself). -1 when
// the path begins with none of the roots this system keeps.
int parse_registry_root(std::string_view key_path, platform::RegistryRoot& root, std::string& sub_key);

// Shows message 100 with text on the message line and keeps it in
// %CalResult, unless an error is pending or the text is empty.
void show_cal_result(std::string_view text);

// The longest text [getini], [getreg] and [getenv] leave in %String / %Env.
constexpr std::size_t SYSTEM_TEXT_LIMIT = 4095;
