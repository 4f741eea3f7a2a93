// Fuzz target of postrel's start: the input is a data INI (the editor's
// hand-over, section [postrel]) that is also read as postrel.ini. The
// hand-over must be consumable whatever it holds, its subject must go out as
// header lines without a line break, an address with one must be refused,
// and a failed run must keep what it read so that a second run reads the
// same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/testing/fuzz_sandbox.h"
#include "mail/app/startup.h"
#include "mail/core/header_value.h"
#include "mail/core/mail_news.h"
#include "mail/tests/fuzz/handover_checks.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::enter_sandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string ini = (std::filesystem::current_path() / "qx6.ini").string();
  std::ofstream(ini, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  postrel::ReadSettings(ini);

  const postrel::Handover h = postrel::ReadHandover(ini, /*keep_lists=*/true);
  for (const auto& line : postrel::EncodeHeader("Subject", h.subject))
    if (postrel::HasLineBreak(line)) std::abort();
  postrel_fuzz::check_refusals(h);
  postrel_fuzz::check_kept_handover(h, ini);

  // Once its message is sent or kept, the hand-over goes whatever it held.
  postrel::ConsumeHandoverKeys(ini);
  for (const char* key : {"article", "mailList", "cc", "attach", "news", "subject", "replyEmail", "replyName"})
    if (platform::get_profile_string("postrel", key, "\x01", ini) != "\x01") std::abort();
  return 0;
}
