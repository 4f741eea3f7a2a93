/*
 * Collects failures in one list, in the order noted, until a reset.
 */
#include "editor/core/run_outcome.h"

#include "editor/core/host.h"

namespace {

std::vector<RunFailure> failures;

}  // namespace

// Recorded first, so run_failed() is already true while the host is told.
void note_run_failure(std::string_view text, bool shown) {
  failures.push_back({std::string(text), shown});
  editor_host().note_file_failure(text);
}

bool run_failed() { return !failures.empty(); }

const std::vector<RunFailure>& run_failures() { return failures; }

void reset_run_outcome() { failures.clear(); }
