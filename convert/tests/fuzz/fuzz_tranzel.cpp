// Fuzz target of Tranzel's exported calls. The first four bytes of an input
// choose what to do with the rest:
//   byte 0  the input encoding of uniconvert (mod 5), and mode 7 (mod 8)
//           for "the text is a fix list"
//   byte 1  the output encoding (mod 5)
//   byte 2  the typeface (mod 3)
//   byte 3  bit 0: byte-order mark; bit 1: pass the length as -1
// Every converter is called with the two-call size protocol, once more with
// a buffer one byte short, and the results are checked against it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/testing/fuzz_sandbox.h"
#include "convert/tranzel.h"
#include "platform/folders.h"

namespace {

using Convert = int (*)(const char* in, int in_len, char* out, int out_size);

// The size query, then the conversion into exactly that many bytes, then
// into one byte less, which must be refused.
template <typename Call>
void two_calls(Call call) {
  const int size = call(nullptr, 0);
  if (size < 0) return;
  if (size == 0) std::abort();  // the terminating zero is always counted
  std::vector<char> out(static_cast<std::size_t>(size));
  if (call(out.data(), size) != size) std::abort();
  // (A size of 0 is the size query itself.)
  if (size == 1) return;
  std::vector<char> short_of_one(static_cast<std::size_t>(size - 1));
  if (call(short_of_one.data(), size - 1) != -1) std::abort();
}

// A small fix list in the settings folder stands in for the shipped one
// (ten thousand rows, whose index takes long to build), so that each input
// can put its own in place and the next finds the small one again.
const char kSmallFixList[] = "-1,-1,-1,-1,-1,-1\r\nsource,target\r\n\xC0\x59\xB5\x6F,\xC0\x59\xBE\x76\r\n";

void put_fix_list(const std::string& text) {
  std::ofstream(platform::settings_folder() / "b5fix.dat", std::ios::binary | std::ios::trunc) << text;
  b5genkey();
}

// A fix list from the input, read in place of the small one.
void fix_list(const std::string& text) {
  put_fix_list(text);
  const std::string gb = "\xCD\xB7\xB7\xA2";
  two_calls([&](char* out, int size) { return gbtobig5(gb.data(), -1, out, size); });
  put_fix_list(kSmallFixList);
}

}  // namespace

// The fix lists and their index are written in the settings folder. The
// library's messages (a buffer one byte short is refused with one) would
// become message boxes where there is a display.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::enter_sandbox();
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  put_fix_list(kSmallFixList);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int incode = data[0] % 5, outcode = data[1] % 5, typeface = data[2] % 3;
  const bool bom = data[3] & 1, to_zero = data[3] & 2;
  // Zero units at the end so that a length of -1 finds an end in any encoding.
  std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
  const int length = to_zero ? -1 : static_cast<int>(text.size());
  text.append(4, '\0');

  if (data[0] % 8 == 7) {
    fix_list(text.substr(0, text.size() - 4));
    return 0;
  }

  getcodemethod(text.c_str());
  for (Convert convert : {gbtobig5, big5togb})
    two_calls([&](char* out, int out_size) { return convert(text.data(), length, out, out_size); });
  two_calls([&](char* out, int out_size) {
    return uniconvert(text.data(), length, out, out_size, incode, outcode, typeface, bom);
  });
  return 0;
}
