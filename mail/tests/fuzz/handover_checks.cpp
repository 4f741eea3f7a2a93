#include "mail/tests/fuzz/handover_checks.h"

#include <cstdlib>
#include <filesystem>

#include "mail/core/header_value.h"
#include "mail/core/tcpip.h"

namespace postrel_fuzz {

namespace fs = std::filesystem;

namespace {

void check_refused(const postrel::Lines& values) {
  for (const auto& v : values) {
    bool refused = false;
    try {
      postrel::RefuseControlBytes("x", v);
    } catch (const postrel::Exception&) {
      refused = true;
    }
    if (refused != postrel::HasControlByte(v)) std::abort();
  }
}

// Whether path names a file inside the current folder: a fuzz input may
// name any file, and keeping a hand-over moves its ".tmp" lists.
bool inside_current_folder(const std::string& path) {
  std::error_code ec;
  const fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return false;
  const fs::path here = fs::current_path();
  const auto rel = full.lexically_relative(here);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

void check_refusals(const postrel::Handover& h) {
  check_refused(h.recipients);
  check_refused(h.cc);
  check_refused(h.news);
  check_refused({h.reply_address, h.reply_name});
}

void check_kept_handover(const postrel::Handover& h, const std::string& data_ini) {
  // A list that is the data INI itself changed when its keys were consumed.
  for (const auto& list : h.lists)
    if (!inside_current_folder(list.path) || fs::equivalent(list.path, data_ini)) return;
  const std::string folder = postrel::KeepFailedHandover(h, {});
  if (folder.empty()) return;  // a value the INI cannot hold: nothing kept, nothing lost
  const postrel::Handover again = postrel::ReadHandover(folder + "/handover.ini", true);
  if (again.subject != h.subject || again.reply_address != h.reply_address || again.reply_name != h.reply_name)
    std::abort();
  if (again.recipients != h.recipients || again.cc != h.cc || again.body != h.body ||
      again.attachments != h.attachments || again.news != h.news)
    std::abort();
  std::error_code ec;
  fs::remove_all(fs::path(folder).parent_path(), ec);
}

}  // namespace postrel_fuzz
