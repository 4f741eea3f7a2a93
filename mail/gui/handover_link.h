#pragma once
// Postrel's end of the one hand-over channel: listens under "postrel" and
// hands WM_APPEND_ATTACHMENT (0x8003) to the first composer window.
#include <QObject>
#include <memory>

#include "platform/handover.h"

class QSocketNotifier;

namespace postrel {

class TfmMain;

inline constexpr std::uint32_t WM_APPEND_ATTACHMENT = 0x8003;
inline constexpr const char* kHandoverName = "postrel";

class HandoverLink : public QObject {
  Q_OBJECT
 public:
  explicit HandoverLink(TfmMain* window, QObject* parent = nullptr);
  ~HandoverLink() override;
  // False when another Postrel of this user already listens (it receives
  // the messages) or the socket could not be made.
  bool Listen(const char* name = kHandoverName);
  const std::string& Error() const { return server_.error(); }

 private:
  TfmMain* window_;
  platform::HandoverServer server_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace postrel
