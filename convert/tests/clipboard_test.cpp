// The clipboard exports against a real X11 clipboard: a private Xvfb server
// and xclip, as on a desktop.
#include "convert/src/clipboard.h"
#include "convert/tranzel.h"
#include "common/testing/private_x_server.h"
#include "fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

extern char** environ;

namespace {

using namespace tranzel_test;

class DesktopClipboard : public TranzelTest {
 protected:
  void SetUp() override {
    TranzelTest::SetUp();
    if (!PrivateXServer::installed() || access("/usr/bin/xclip", X_OK) != 0)
      GTEST_SKIP() << "Xvfb and xclip are not installed";
    x_server_ = std::make_unique<PrivateXServer>("320x200x24");
    ASSERT_FALSE(x_server_->display().empty()) << "Xvfb did not start";
    ::unsetenv("WAYLAND_DISPLAY");
  }

  void TearDown() override {
    x_server_.reset();
    TranzelTest::TearDown();
  }

  std::unique_ptr<PrivateXServer> x_server_;
};

TEST_F(DesktopClipboard, ConvertsTheClipboardTextBothWays) {
  install_shipped_lists();
  ASSERT_TRUE(tranzel::clipboard_set_text("头发和面条"));
  clpbrd_g2b();
  std::string text;
  ASSERT_TRUE(tranzel::clipboard_get_text(text));
  EXPECT_EQ(text, "頭髮和麵條");
  clpbrd_b2g();
  ASSERT_TRUE(tranzel::clipboard_get_text(text));
  EXPECT_EQ(text, "头发和面条");
}

// The helper that keeps serving the clipboard holds none of the caller's
// descriptors: a reader of the caller's standard output and error sees
// their end as soon as the caller lets them go.
TEST_F(DesktopClipboard, TheHelperKeepsNoDescriptorOfTheCaller) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const int saved1 = dup(1), saved2 = dup(2);
  const int extra = dup(out[1]);  // a descriptor without close-on-exec
  dup2(out[1], 1);
  dup2(out[1], 2);
  close(out[1]);
  const bool set = tranzel::clipboard_set_text("held");
  dup2(saved1, 1);
  dup2(saved2, 2);
  close(saved1);
  close(saved2);
  close(extra);
  ASSERT_TRUE(set);
  // The end arrives at once; the bound only keeps a broken helper from
  // hanging the test.
  pollfd p{out[0], POLLIN, 0};
  char c;
  bool ended = false;
  for (int waited = 0; waited < 30000 && !ended; waited += 100)
    if (poll(&p, 1, 100) > 0) ended = read(out[0], &c, 1) == 0;
  close(out[0]);
  EXPECT_TRUE(ended) << "a helper still holds the caller's output";
  // The helper serves the clipboard from the background: on a loaded
  // machine it may take a moment to own it.
  std::string text;
  bool got = false;
  for (int tries = 0; tries < 300 && !got; ++tries) {
    got = tranzel::clipboard_get_text(text);
    if (!got) poll(nullptr, 0, 100);
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(text, "held");
}

// An owner of the clipboard that never answers (stopped here) makes the
// reading helper wait for ever: the library ends the helper and reports no
// text instead of hanging its caller.
TEST_F(DesktopClipboard, AnOwnerThatNeverAnswersIsGivenUp) {
  int in[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);  // the owner must see its input end
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"/usr/bin/xclip", "-selection", "clipboard", "-i", "-quiet", nullptr};
  pid_t owner = 0;
  ASSERT_EQ(posix_spawn(&owner, argv[0], &fa, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  ASSERT_EQ(write(in[1], "owned", 5), 5);
  close(in[1]);
  std::string text;
  bool got = false;
  for (int tries = 0; tries < 300 && !got; ++tries) {
    got = tranzel::clipboard_get_text(text) && text == "owned";
    if (!got) poll(nullptr, 0, 100);
  }
  ASSERT_TRUE(got) << "the stand-in owner never served the clipboard";

  kill(owner, SIGSTOP);
  EXPECT_FALSE(tranzel::clipboard_get_text(text));
  kill(owner, SIGKILL);
  waitpid(owner, nullptr, 0);
}

}  // namespace
