#pragma once
// What a run does with a document once it is read, in order: print it now,
// export it as PDF, write its page count. Each step's failure is appended to
// the run's error text and stops the rest.
#include <functional>

#include "print_job.h"

namespace prentis {

class PrentisRun;

using PrintFunction = std::function<PrintOutcome(CPrentisDoc&, const PrintRequest&)>;

// False when a step failed. A document whose reading was cancelled goes on
// with the pages read before the cancel.
bool run_hand_offs(CPrentisDoc& doc, PrentisRun& run, const PrintFunction& print);

}  // namespace prentis
