// What the editor prints without a window in a UTF-8 locale converts back
// to the document's own bytes: every user-defined character, both codes of
// each pair CP950 maps onto one character, a half character at a line end.
// The program runs in a fresh process, as a user runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/testing/big5_round_trip.h"
#include "common/testing/program_output.h"
#include "platform/codec.h"

namespace {

namespace fs = std::filesystem;

TEST(Big5RoundTrip, HeadlessOutputConvertsBackToTheDocument) {
  const fs::path dir = fs::temp_directory_path() / ("edroundtrip_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string file_text, printed;
  for (const std::string& line : testing_support::big5_round_trip_lines()) {
    file_text += line + "\r\n";
    printed += line + "\n";
  }
  std::ofstream(dir / "u.txt", std::ios::binary) << file_text;
  std::ofstream(dir / "m.pro") << "[top]";
  const std::string out =
      output_of("cd " + dir.string() + " && SCRIVANE_HOME=" + dir.string() + "/home LC_ALL=C.UTF-8 " SCRIVANE_BIN_DIR
                "/scrivane --headless m.pro u.txt 2>/dev/null </dev/null");
  fs::remove_all(dir);
  ASSERT_EQ(out.rfind("error 0\n", 0), 0u) << out.substr(0, 200);
  const platform::Converted back = platform::utf8_to_big5(out, platform::Unconvertible::Fail);
  EXPECT_TRUE(back.ok);
  EXPECT_NE(back.text.find("u.txt\n" + printed + "current "), std::string::npos);
}

}  // namespace
