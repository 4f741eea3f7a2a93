// The sending worker: jobs run on its own thread, and everything it reports
// arrives on the window's thread through queued signals.
#include "mail/worker/mail_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "scripted_peer.h"
#include "test_util.h"

namespace postrel {
namespace {

using test::Big5;

// Runs TMailThread against scripted SMTP peers on the loopback address and checks what it reports
// by signal, by stored error text and by datagram. The fixture binds a UDP socket before each
// test, and its port is handed to the worker, which copies its debug lines there. A test then
// starts a job and waits, either in an event loop that lets queued signals arrive or through
// WaitIdle, before it looks at the results.
class Worker : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QCoreApplication keeps references to argc and argv, so they are static to outlive this
    // function.
    static int argc = 1;
    static char name[] = "worker_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  // A datagram socket on the loopback address standing for the debug port.
  void SetUp() override {
    // Non-blocking, so that Datagrams can stop when nothing is left to read. The port stays 0 for
    // bind, which makes the system pick a free one, and getsockname reads it back.
    udp_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(udp_, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(udp_, reinterpret_cast<sockaddr*>(&sa), &len);
    udp_port_ = ntohs(sa.sin_port);
  }
  void TearDown() override { ::close(udp_); }

  // Drains the socket, so a second call returns just what came since. An empty datagram counts as
  // an entry; recv gives -1 once the queue is empty.
  std::vector<std::string> Datagrams() const {
    std::vector<std::string> got;
    char buf[65536];
    ssize_t n;
    while ((n = ::recv(udp_, buf, sizeof buf, 0)) >= 0) got.emplace_back(buf, static_cast<size_t>(n));
    return got;
  }

  // The timeout is the caller's choice: generous where the peer answers, short where the test
  // waits for it to run out.
  static MailJob Job(std::uint16_t port, int timeout_ms) {
    MailJob job;
    job.host = "127.0.0.1";
    job.port = port;
    job.read_timeout_ms = timeout_ms;
    job.from = "Tester";
    job.reply_to = "<tester@example.org>";
    job.subject = "hi";
    job.body = {"body"};
    job.recipients = {"<one@example.org>"};
    return job;
  }

  // Processes window events until the worker's last refresh of a job.
  static void WaitForEndOfJob(TMailThread& worker) {
    QEventLoop loop;
    // With the loop as context, the handler runs on this thread and is disconnected when the loop
    // goes out of scope.
    QObject::connect(&worker, &TMailThread::UpdateWindow, &loop,
                     [&](bool busy, bool) { if (!busy) loop.quit(); });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);  // a bound, never reached
    loop.exec();
  }

  int udp_ = -1;
  std::uint16_t udp_port_ = 0;
};

// The three signals are connected with the worker object as context, so their handlers run on the
// thread that object belongs to, and on_window checks this on each call. UpdateWindow and
// JobFinished write to one vector, which fixes their order relative to each other: the result has
// to come between busy and idle.
TEST_F(Worker, JobReportsOnTheWindowThreadInOrder) {
  std::string data;
  test::ScriptedPeer peer(test::SmtpScript(&data));
  TMailThread worker(udp_port_);
  QThread* const window_thread = QThread::currentThread();
  std::vector<std::string> events;
  std::vector<std::string> lines;
  bool all_on_window_thread = true;
  auto on_window = [&] { all_on_window_thread &= QThread::currentThread() == window_thread; };
  QObject::connect(&worker, &TMailThread::UpdateWindow, &worker, [&](bool busy, bool is_mail) {
    on_window();
    events.push_back(std::string(busy ? "busy" : "idle") + (is_mail ? " mail" : " news"));
  });
  QObject::connect(&worker, &TMailThread::JobFinished, &worker, [&](const JobReport& r) {
    on_window();
    events.push_back(r.sent ? "sent" : "failed: " + r.error);
  });
  QObject::connect(&worker, &TMailThread::DebugLines, &worker, [&](const std::vector<std::string>& l) {
    on_window();
    lines.insert(lines.end(), l.begin(), l.end());
  });

  // StartJob returns false when it takes the job and true when it refuses because one is running.
  EXPECT_FALSE(worker.StartJob(Job(peer.port(), 5000)));
  WaitForEndOfJob(worker);
  EXPECT_TRUE(all_on_window_thread);
  EXPECT_EQ(events, (std::vector<std::string>{"busy mail", "sent", "idle mail"}));
  EXPECT_FALSE(worker.IsBusy());
  EXPECT_EQ(worker.LastSendError(), "");
  EXPECT_NE(data.find("\r\nbody\r\n"), std::string::npos);

  // The debug list gets the dialogue in order; the loopback port a copy.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], Big5("回應>") + "220 scripted ESMTP");
  // rfind from position 0 can match at the start alone, making this a prefix test; the name sent
  // after EHLO is left open.
  EXPECT_EQ(lines[1].rfind(Big5("送出訊號>") + "EHLO ", 0), 0u);
  EXPECT_EQ(lines[2], Big5("回應>") + "250 ok");
  EXPECT_EQ(lines[3], Big5("送出訊號>") + "MAIL FROM:<tester@example.org>");
  EXPECT_EQ(lines.back(), Big5("回應>") + "221 bye");
  EXPECT_EQ(Datagrams(), lines);
}

// The peer accepts and waits for a line without sending a greeting, so the first job has to end by
// its read timeout. The 300 ms given to the job appear as 0.3 seconds in the expected text.
TEST_F(Worker, OneJobAtATimeAndFailuresBecomeText) {
  test::ScriptedPeer silent([](test::PeerConn& c) { c.ReadLine(); });
  TMailThread worker(udp_port_);
  EXPECT_FALSE(worker.StartJob(Job(silent.port(), 300)));
  // A second job while the first runs is refused and starts nothing.
  EXPECT_TRUE(worker.StartJob(Job(silent.port(), 300)));
  EXPECT_TRUE(worker.IsBusy());
  ASSERT_TRUE(worker.WaitIdle(20000));
  EXPECT_EQ(worker.LastSendError(), test::AtServer(silent.port()) + Big5("主機沒有回應(逾時), 0.3 秒內沒有完整回應"));
  // One connection shows that the refused job did not reach the server.
  EXPECT_EQ(silent.accepted(), 1);
  worker.ClearLastSendError();
  EXPECT_EQ(worker.LastSendError(), "");

  // Input errors are failures too, never a silent success.
  MailJob empty = Job(silent.port(), 300);
  empty.recipients.clear();
  // A job without recipients is still accepted here; its failure shows up later in LastSendError,
  // without the server prefix that AtServer gives.
  EXPECT_FALSE(worker.StartJob(empty));
  ASSERT_TRUE(worker.WaitIdle(20000));
  EXPECT_EQ(worker.LastSendError(), Big5("沒有收信者名單資料!"));
  // Delivers what is still queued for this thread while the worker exists.
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace postrel
