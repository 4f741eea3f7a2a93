#pragma once
// The outside conversion program qxdll: started before anything else when
// the command line gives it parameters; it names the document to use in the
// registry value FileReturn.
#include <string>
#include <vector>

#include "run_options.h"

namespace prentis {

inline constexpr const char* kQuillarKey = "Software\\Brenlow\\Quillar";

// The argument vector: program, document path, and /X='..', /U='..',
// /P='..' for the parameters given. Each value stays inside its own
// argument, so no value can add arguments of its own.
std::vector<std::string> qxdll_arguments(const std::string& program, const RunOptions& o);

struct QxdllOutcome {
  bool ran = false;
  bool wait_failed = false;
  std::string error;
};

// Runs qxdll by absolute path from the program folder and takes its
// FileReturn into the options.
QxdllOutcome run_qxdll(RunOptions& o);

// Applies a FileReturn value: "@list" turns list mode and print-now on.
void apply_file_return(const std::string& value, RunOptions& o);

}  // namespace prentis
