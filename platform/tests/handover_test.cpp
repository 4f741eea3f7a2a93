/*
 * Exercises handing a message from a newly started program to one already running, over a Unix
 * socket found by name under XDG_RUNTIME_DIR. One side listens and answers through a handler; the
 * other sends a message and gets the handler's int back, or nullopt on failure. Sending waits for
 * its answer, so the exchanges run the sender on a second thread while the test thread calls
 * handle_one. The word-list tests need no socket, since they only pack and unpack the payload.
 */
#include "platform/handover.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::HandoverMessage;
using platform::HandoverServer;
using platform_test::EnvOverride;
using platform_test::ScratchFolder;

// Long enough for any machine; the tests never wait for it to pass.
constexpr auto patience = 10s;

class Handover : public ::testing::Test {
 protected:
  // Declared before runtime, which takes its path; members are destroyed in reverse, so the folder
  // outlives the override.
  ScratchFolder dir;
  EnvOverride runtime{"XDG_RUNTIME_DIR", dir.path().string()};
};

TEST_F(Handover, SecondStartFindsTheFirst) {
  EXPECT_FALSE(platform::handover_listener_exists("scrivane"));
  HandoverServer first;
  ASSERT_TRUE(first.listen("scrivane")) << first.error();
  EXPECT_EQ(platform::handover_folder(), dir / "scrivane");
  EXPECT_TRUE(platform::handover_listener_exists("scrivane"));
  EXPECT_FALSE(platform::handover_listener_exists("postrel"));

  HandoverServer second;
  EXPECT_FALSE(second.listen("scrivane"));
  // A name already taken gives false with an empty error, which sets it apart from a real failure.
  EXPECT_TRUE(second.error().empty()) << second.error();

  first.close();
  EXPECT_FALSE(platform::handover_listener_exists("scrivane"));
  EXPECT_TRUE(second.listen("scrivane")) << second.error();
}

TEST_F(Handover, MessageAndAnswerCrossOver) {
  HandoverServer server;
  ASSERT_TRUE(server.listen("pictavo"));
  HandoverMessage sent;
  sent.number = 0x4A;
  sent.wparam = -5;
  sent.lparam = 2;
  // The explicit length keeps what follows the NUL: 6 bytes of "/home/", 4 high bytes, the NUL and
  // 4 of "tail" make 15.
  sent.payload = std::string("/home/\xA4\xA4\xA4\xE5\0tail", 15);
  // The lambda holds sent by reference; sent is declared earlier, and the future's destructor
  // waits for the thread, so an early return from a failed ASSERT is harmless.
  auto reply = std::async(std::launch::async, [&] { return platform::send_handover("pictavo", sent, patience); });

  HandoverMessage got;
  ASSERT_TRUE(server.handle_one(
      [&](const HandoverMessage& m) {
        got = m;
        return 1234;
      },
      patience))
      << server.error();
  EXPECT_EQ(reply.get(), 1234);
  EXPECT_EQ(got.number, 0x4Au);
  EXPECT_EQ(got.wparam, -5);
  EXPECT_EQ(got.lparam, 2);
  EXPECT_EQ(got.payload, sent.payload);
  EXPECT_FALSE(server.handle_one(nullptr, 0ms));  // nobody else waiting
}

TEST_F(Handover, NobodyListening) {
  EXPECT_EQ(platform::send_handover("postrel", HandoverMessage{}, patience), std::nullopt);
  HandoverMessage huge;
  // One byte over the limit; a listener is up by the time it is sent, so a missing one cannot
  // explain the nullopt.
  huge.payload.assign(platform::handover_payload_limit + 1, 'x');
  HandoverServer server;
  ASSERT_TRUE(server.listen("postrel"));
  EXPECT_EQ(platform::send_handover("postrel", huge, patience), std::nullopt);
  EXPECT_FALSE(server.listen("../escape"));
  EXPECT_FALSE(server.error().empty());
}

TEST_F(Handover, GarbageIsDroppedAndTheChannelGoesOn) {
  HandoverServer server;
  ASSERT_TRUE(server.listen("scrivane"));
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (dir / "scrivane" / "scrivane.sock").string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const char junk[] = "not a message at all, longer than a header";
    // No second thread is needed here: the connection and its bytes wait in the kernel until
    // handle_one takes them, even after the close.
    ASSERT_GT(::write(fd, junk, sizeof junk), 0);
    ::close(fd);
  }
  bool called = false;
  EXPECT_FALSE(server.handle_one([&](const HandoverMessage&) { return called = true, 0; }, patience));
  EXPECT_FALSE(called);

  HandoverMessage m;
  // As an int this is 32770, still positive, so the handler can echo it as the answer.
  m.number = 0x8002;
  auto reply = std::async(std::launch::async, [&] { return platform::send_handover("scrivane", m, patience); });
  EXPECT_TRUE(server.handle_one([](const HandoverMessage& got) { return static_cast<int>(got.number); }, patience));
  EXPECT_EQ(reply.get(), 0x8002);
}

TEST_F(Handover, ASocketLeftByACrashedRunIsReplaced) {
  fs::create_directories(dir / "scrivane");
  std::ofstream(dir / "scrivane" / "postrel.sock") << "stale";
  HandoverServer server;
  EXPECT_TRUE(server.listen("postrel")) << server.error();
}

}  // namespace

namespace {

// A start's words cross as a list: every byte but NUL arrives as it was,
// and no word is split or joined on the way.
TEST(HandoverWords, ArriveAsTheyWereSent) {
  // An empty list and a list of one empty word must stay distinct: the first packs to nothing, the
  // second to a single NUL.
  const std::vector<std::vector<std::string>> lists = {
      {},
      {""},
      {"a.txt"},
      {"--", "/tmp/report' /D=[dos touch \"X\"] 'x.txt", "b c", "", "\"q\"", "[x] ]["},
      {"/B", "/P='my job.pro'", "\xA4\xA4\xA4\xE5.txt", "tab\there\nnewline"},
  };
  for (const auto& words : lists) {
    const std::string payload = platform::pack_handover_words(words);
    EXPECT_EQ(platform::unpack_handover_words(payload), words) << testing::PrintToString(words);
  }
  EXPECT_EQ(platform::pack_handover_words({"a", "b c"}), std::string("a\0b c\0", 6));
  // A last word without its NUL still counts; one text without any is one word.
  EXPECT_EQ(platform::unpack_handover_words(std::string("a\0b", 3)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(platform::unpack_handover_words("\"x\" /D=[y]"), std::vector<std::string>{"\"x\" /D=[y]"});
}

}  // namespace
