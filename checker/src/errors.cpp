/*
 * Keeps the library's error slot, the warning of the current call and the last message shown. A
 * call runs begin_call, its work, then finish_call, which on success replaces the slot with that
 * call's warning, or 0; on failure it leaves the code that set_error stored.
 */
#include "errors.h"

namespace orthel {

namespace {
int g_error = 0;
int g_call_warning = 0;
std::string g_last_message;
}  // namespace

const char* const kMsgNotBig5 = "\xAB\x44\x20\x42\x49\x47\x35\x20\xBD\x58";
const char* const kMsgPhraseLength = "\xB5\xFC\xAA\xBA\xAA\xF8\xAB\xD7\xA4\xD3\xAA\xF8";
const char* const kMsgTooMany = "\xB5\xFC\xAA\xBA\xC1\x60\xBC\xC6\xB9\x4C\xA6\x68";
const char* const kMsgOutOfIndex = "\xAF\xC1\xA4\xDE\xAD\xC8\xA4\xA3\xA6\x62\xBD\x64\xB3\xF2\xA4\xBA";
const char* const kMsgBuildFailed = "\xB8\xEA\xAE\xC6\xAE\x77\xB2\xA3\xA5\xCD\xBF\xF9\xBB\x7E";

void begin_call() { g_call_warning = 0; }

void set_error(int code) { g_error = code; }

void set_warning(int code) {
  g_call_warning = code;
  g_error = code;
}

void finish_call(bool ok) {
  if (ok) g_error = g_call_warning;
}

int error_code() { return g_error; }

void reset_error() {
  g_error = 0;
  g_call_warning = 0;
}

namespace {
// Constant-initialised, so the presenter installed by the initialiser in exports.cpp can't be
// overwritten by a later one here.
DataErrorPresenter g_presenter = nullptr;
}  // namespace

void set_data_error_presenter(DataErrorPresenter presenter) { g_presenter = presenter; }

void show_data_error(std::string_view big5_text) {
  g_last_message.assign(big5_text);
  if (g_presenter) g_presenter(big5_text);
}

const std::string& last_data_error() { return g_last_message; }

void clear_data_error() { g_last_message.clear(); }

}  // namespace orthel
