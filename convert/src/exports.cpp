// The exports. Each one catches everything: no exception may cross
// into a caller that loaded the library by name.
#include "convert/tranzel.h"

#include "convert/src/character_pass.h"
#include "convert/src/clipboard.h"
#include "convert/src/conversion_stream.h"
#include "convert/src/converter.h"
#include "convert/src/detect.h"
#include "convert/src/messages.h"
#include "convert/src/show_fix_form.h"
#include "convert/src/split_conversion.h"
#include "convert/src/unicode_text.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

#define TRANZEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace tranzel;

// Messages become real message boxes where there is a display.
[[maybe_unused]] const bool presenter_installed = [] {
  set_message_presenter([](MessageKind kind, std::string_view text) { return ShowMessageBox(kind, text); });
  return true;
}();

// The input as the caller holds it; false for a bad length.
bool take_input(const char* in, int in_len, bool wide, std::string_view& text) {
  if (in_len < -1) return false;
  if (in == nullptr) {
    text = {};
    return true;  // no input is an empty input
  }
  if (in_len != -1) {
    text = std::string_view(in, static_cast<std::size_t>(in_len));
  } else if (!wide) {
    text = std::string_view(in);
  } else {
    std::size_t n = 0;
    while (in[n] != 0 || in[n + 1] != 0) n += 2;
    text = std::string_view(in, n);
  }
  return true;
}

int convert_export(const char* in, int in_len, char* out, int out_size, Direction d) {
  try {
    std::string_view text;
    if (!take_input(in, in_len, false, text)) return -1;
    if (out_size < 0) return -1;
    // Only the side this direction fixes with: a caller that converts one
    // way does not wait for the other side's index.
    RefreshChangedSides();
    InitSide(d == GbToBig5 ? Side::Big5 : Side::Gb);
    const MessagesHeld held;
    const std::shared_lock lock(state_mutex());
    // A size query keeps its result for the call after it, which copies
    // it (the same text, checked) instead of converting again: a short
    // text's in a buffer used again for the next text, a long text's in
    // pages of its own handed back a stretch at a time as they are copied
    // into the caller's buffer, so that the process holds the result
    // about once. On several threads a long text's query converts its
    // parts side by side there: copying the result costs less than
    // counting the parts first.
    return deliver(text, d, false, out, out_size, "outbufsize is not big enough", [&](BufferSink& sink) {
      ConverterState& s = state();
      ConvertDirect(s.tables, d == GbToBig5 ? s.big5_side : s.gb_side, d, text, sink);
    }, true);
  } catch (...) {
    return -1;
  }
}

// Character by character through the code tables alone (no fix list):
// needs the tables only, never waits for an index.
int characters_export(const char* in, int in_len, char* out, int out_size, Direction d) {
  try {
    std::string_view text;
    if (!take_input(in, in_len, false, text)) return -1;
    if (out_size < 0) return -1;
    InitTables();
    const MessagesHeld held;
    const std::shared_lock lock(state_mutex());
    return deliver(text, 2 + d, false, out, out_size, "outbufsize is not big enough", [&](BufferSink& sink) {
      std::string result;
      CharacterPass(state().tables, text, d, result);
      sink.put(result.data(), result.size());
    });
  } catch (...) {
    return -1;
  }
}

void genkey(void (*build)(bool)) {
  try {
    const MessagesHeld held;
    const std::unique_lock lock(state_mutex());
    build(true);
  } catch (...) {
  }
}

// The system clipboard holds Unicode text: GB to Big5 means simplified to
// traditional forms through the same tables and fix lists, and back.
void clipboard_export(int typeface) {
  try {
    RefreshChangedSides();
    InitConverter();
    std::string text;
    if (!clipboard_get_text(text)) return;
    if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    if (text.empty()) return;
    std::string out;
    {
      const MessagesHeld held;
      const std::shared_lock lock(state_mutex());
      encode_utf8(ConvertGlyphs(decode_utf8(text), typeface), out);
    }
    clipboard_set_text(out);
  } catch (...) {
  }
}

void show_form(FixFormMode mode, void* host_window) {
  try {
    ShowFixForm(mode, host_window);
  } catch (...) {
  }
}

}  // namespace

TRANZEL_EXPORT int getcodemethod(const char* text) {
  try {
    if (text == nullptr) return 5;
    return DetectCodeMethod(std::string_view(text, std::strlen(text)));
  } catch (...) {
    return 5;
  }
}

TRANZEL_EXPORT int gbtobig5(const char* in, int in_len, char* out, int out_size) {
  return convert_export(in, in_len, out, out_size, GbToBig5);
}

TRANZEL_EXPORT int big5togb(const char* in, int in_len, char* out, int out_size) {
  return convert_export(in, in_len, out, out_size, Big5ToGb);
}

TRANZEL_EXPORT int gbtobig5chars(const char* in, int in_len, char* out, int out_size) {
  return characters_export(in, in_len, out, out_size, GbToBig5);
}

TRANZEL_EXPORT int big5togbchars(const char* in, int in_len, char* out, int out_size) {
  return characters_export(in, in_len, out, out_size, Big5ToGb);
}

TRANZEL_EXPORT int uniconvert(const char* in, int in_len, char* out, int out_size, int incode,
                              int outcode, int typeface, int bom) {
  try {
    if (incode > 4 || outcode > 4 || incode < 0 || outcode < 0) {
      show_message(MessageKind::Error, "incode/outcode must be in the range of 0..4");
      return -1;
    }
    if (typeface > 2 || typeface < 0) {
      show_message(MessageKind::Error, "typeface must be in the range of 0..2");
      return -1;
    }
    const bool wide_in = incode <= 1;
    std::string_view text;
    if (!take_input(in, in_len, wide_in, text)) return -1;
    if (out_size < 0) return -1;
    if (wide_in && text.size() % 2) text.remove_suffix(1);  // half a unit is no character
    RefreshChangedSides();
    InitConverter();
    const MessagesHeld held;
    const std::shared_lock lock(state_mutex());
    const int key = 100 + ((incode * 5 + outcode) * 3 + typeface) * 2 + (bom != 0);
    const std::size_t threads = threads_for(text.size());
    // A long text of a byte code goes in parts on several threads: its
    // size query only counts them side by side, and the call after it
    // writes them straight into the caller's buffer side by side. Any
    // other text's size query keeps its result for that call to copy.
    const bool in_parts = threads >= 2 && UniConvertSplits(incode, outcode, typeface);
    return deliver(
        text, key, outcode <= 1, out, out_size, "size of outbufsize is not big enough",
        [&](BufferSink& sink) {
          if (in_parts && UniConvertInParts(text, incode, outcode, bom != 0, typeface, sink, threads)) return;
          UniConvert(text, incode, outcode, bom != 0, typeface, sink);
        },
        !in_parts);
  } catch (...) {
    return -1;
  }
}

TRANZEL_EXPORT void b5genkey(void) { genkey(BuildB5FixIndex); }

TRANZEL_EXPORT void gbgenkey(void) {
  try {
    const MessagesHeld held;
    const std::unique_lock lock(state_mutex());
    if (!state().tables_loaded) LoadCodeTables();
    BuildGBFixIndex(true);
  } catch (...) {
  }
}

TRANZEL_EXPORT void stgenkey(void) {}

TRANZEL_EXPORT void showb5fixform(void* host_window) { show_form(FixFormMode::B5fix, host_window); }
TRANZEL_EXPORT void showgbfixform(void* host_window) { show_form(FixFormMode::GBfix, host_window); }
TRANZEL_EXPORT void showstfixform(void* host_window) { show_form(FixFormMode::STfix, host_window); }

TRANZEL_EXPORT void clpbrd_g2b(void) { clipboard_export(0); }
TRANZEL_EXPORT void clpbrd_b2g(void) { clipboard_export(1); }
