#include "platform/events.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using platform::Event;
using platform::EventType;

Event key(std::uint32_t code) {
  Event e;
  e.type = EventType::Key;
  e.code = code;
  return e;
}

TEST(EventQueue, PeekTakeInOrder) {
  platform::EventQueue q;
  EXPECT_TRUE(q.empty());
  EXPECT_FALSE(q.take());
  q.push(key(1));
  q.push(key(2));
  EXPECT_EQ(q.peek()->code, 1u);
  EXPECT_EQ(q.take()->code, 1u);
  EXPECT_EQ(q.take()->code, 2u);
  EXPECT_FALSE(q.peek());
  q.push(key(3));
  q.clear();
  EXPECT_TRUE(q.empty());
}

TEST(EventQueue, WaitReturnsWhatAnotherThreadPushes) {
  platform::EventQueue q;
  std::thread pusher([&] { q.push(key(7)); });
  const std::optional<Event> e = q.wait();  // forever: must come back with the event
  pusher.join();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, 7u);
  EXPECT_FALSE(q.wait(0ms));
  EXPECT_FALSE(q.wait(5ms));
}

TEST(EventQueue, WaitCallsThePumpThatFeedsTheQueue) {
  platform::EventQueue q;
  int calls = 0;
  q.set_pump([&](std::chrono::milliseconds) {
    if (++calls == 3) {
      Event m;
      m.type = EventType::Message;
      m.code = 0x8002;
      m.payload = "file.txt";
      q.push(m);
    }
  });
  const std::optional<Event> e = q.wait();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, 0x8002u);
  EXPECT_EQ(e->payload, "file.txt");
  EXPECT_EQ(calls, 3);
  // A pump that delivers nothing: the wait ends at its timeout.
  q.set_pump([](std::chrono::milliseconds) {});
  EXPECT_FALSE(q.wait(3ms));
  // Waiting for an event without taking it leaves it for its reader; the
  // pump runs even for a short wait.
  calls = 0;
  q.set_pump([&](std::chrono::milliseconds) {
    if (++calls == 1) q.push(Event{});
  });
  EXPECT_TRUE(q.wait_pending(20ms));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(q.take());
  EXPECT_FALSE(q.wait_pending(3ms));
}

// The pump delivers what waits in the window; only the wanted event is
// taken out, the others keep their order for whoever reads them next.
TEST(EventQueue, TakeFirstLetsThePumpInAndTakesOnlyTheWantedEvent) {
  platform::EventQueue q;
  q.set_pump([&](std::chrono::milliseconds) {
    q.push(key(2));
    q.push(key(27));
    q.push(key(3));
  });
  q.push(key(1));
  const auto is_esc = [](const Event& e) { return e.code == 27; };
  const std::optional<Event> e = q.take_first(is_esc, 1ms);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, 27u);
  q.set_pump(nullptr);
  for (std::uint32_t code : {1u, 2u, 3u}) EXPECT_EQ(q.take()->code, code);
  EXPECT_FALSE(q.take_first(is_esc, 1ms));
}

}  // namespace
