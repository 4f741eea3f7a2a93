#pragma once
// A command's long work over a large text, done in steps: between them the
// window repaints and hears Break and its close button (keys typed
// meanwhile wait for after the command), and once the work has run for a
// moment the message line says how far it has got.
#include <chrono>
#include <cstdint>

class LongWork {
 public:
  explicit LongWork(std::int64_t total);
  ~LongWork();
  LongWork(const LongWork&) = delete;
  LongWork& operator=(const LongWork&) = delete;
  // Reports done of total; false once the user has broken the work off
  // (error 186 is then raised). Cheap enough to call every few lines.
  bool step(std::int64_t done);

 private:
  std::int64_t total_;
  std::chrono::steady_clock::time_point start_;
  int shown_ = -1;  // the percentage the message line shows, -1 for none
};
