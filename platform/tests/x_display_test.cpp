// A display counts only when its X server takes the connection: servers of
// the test's own on 127.0.0.1 that refuse, stay silent or hang up, and a
// real one (Xvfb) that answers.
#include "platform/gui/x_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing/display_peer.h"
#include "common/testing/private_x_server.h"

namespace {

TEST(XDisplay, CountsOnlyAServerThatTakesTheConnection) {
  using testing_support::DisplayPeer;
  DisplayPeer silent(DisplayPeer::Silent);
  DisplayPeer hangs_up(DisplayPeer::HangsUp);
  const int nobody = testing_support::unused_display_number();
  ASSERT_GE(silent.number(), 0);
  ASSERT_GE(hangs_up.number(), 0);
  ASSERT_GE(nobody, 0);
  const std::string s = std::to_string(silent.number()), h = std::to_string(hangs_up.number()),
                    n = std::to_string(nobody);
  const std::vector<std::string> no_display = {
      "127.0.0.1:" + s,    // accepts, never answers
      "localhost:" + s + ".0",
      "127.0.0.1:" + s,    // asked again while the first attempt still waits
      "127.0.0.1:" + h,    // accepts and hangs up
      "127.0.0.1:" + n,    // nobody listens
      ":" + n,             // no local socket either
      "garbage", "", ":x",
  };
  for (const std::string& display : no_display) EXPECT_FALSE(platform::x_display_answers(display)) << display;
}

TEST(XDisplay, CountsAnAnsweringServer) {
  if (!PrivateXServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  PrivateXServer x_server;
  ASSERT_FALSE(x_server.display().empty()) << "Xvfb did not start";
  EXPECT_TRUE(platform::x_display_answers(x_server.display()));
  EXPECT_TRUE(platform::x_display_answers(x_server.display() + ".0"));
}

}  // namespace
