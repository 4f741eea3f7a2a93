/*
 * Serves the hand-over socket from Qt's event loop: Listen opens it, and each wake-up of the
 * notifier handles one message.
 */
#include "handover_link.h"

#include <QSocketNotifier>

#include "main_window.h"

namespace postrel {

HandoverLink::HandoverLink(TfmMain* window, QObject* parent) : QObject(parent), window_(window) {}

// Defined here, where QSocketNotifier is complete; notifier_ is destroyed before server_, whose
// descriptor it watches.
HandoverLink::~HandoverLink() = default;

bool HandoverLink::Listen(const char* name) {
  if (!server_.listen(name)) return false;
  notifier_ = std::make_unique<QSocketNotifier>(server_.fd(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    server_.handle_one([this](const platform::HandoverMessage& m) -> std::int32_t {
      if (m.number == WM_APPEND_ATTACHMENT) return window_->WmAppendAttachment(m.payload);
      return 0;
    });
  });
  return true;
}

}  // namespace postrel
