/*
 * Builds the argument vector for qxdll, starts it and takes the document it names in the registry
 * back into the run options. Those options are both input and output, so the path may differ after
 * the call.
 */
#include "qxdll.h"

#include "platform/process.h"
#include "platform/registry.h"

namespace prentis {

std::vector<std::string> qxdll_arguments(const std::string& program, const RunOptions& o) {
  std::vector<std::string> argv{program, o.document_path};
  if (!o.qxdll_x.empty()) argv.push_back("/X='" + o.qxdll_x + "'");
  if (!o.qxdll_u.empty()) argv.push_back("/U='" + o.qxdll_u + "'");
  if (!o.qxdll_p.empty()) argv.push_back("/P='" + o.qxdll_p + "'");
  return argv;
}

void apply_file_return(const std::string& value, RunOptions& o) {
  // "@files.txt" gives the path files.txt. The two switches are only turned on here, never off.
  if (!value.empty() && value[0] == '@') {
    o.list_mode = true;
    o.print_now = true;
    o.document_path = value.substr(1);
  } else {
    o.document_path = value;
  }
}

QxdllOutcome run_qxdll(RunOptions& o) {
  using platform::RegistryRoot;
  QxdllOutcome out;
  // Deleted before the start, so that a value left by an earlier run is not taken for this one's
  // answer.
  platform::registry_delete_value(RegistryRoot::LocalMachine, kQuillarKey, "FileReturn");
  const auto program = platform::companion_program("qxdll");
  const auto result = platform::start_process(qxdll_arguments(program.string(), o), true);
  out.ran = result.started;
  if (!result.started) {
    out.wait_failed = true;
    out.error = result.error;
  }
  if (!platform::registry_key_exists(RegistryRoot::LocalMachine, kQuillarKey)) return out;
  // At most 260 bytes are used, a leading "@" included. Without the value the document path stays
  // as it was.
  if (auto value = platform::registry_get_string(RegistryRoot::LocalMachine, kQuillarKey, "FileReturn"))
    apply_file_return(value->substr(0, 260), o);
  return out;
}

}  // namespace prentis
