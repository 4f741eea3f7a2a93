#pragma once
// What both postrel fuzz targets check of a hand-over once it is read.
#include <string>

#include "mail/app/startup.h"

namespace postrel_fuzz {

// An address, sender or news group with a CR or LF is refused; every other
// one is taken.
void check_refusals(const postrel::Handover& h);

// A failed unattended run keeps the hand-over (when its lists are files of
// the fuzz run's own folder); reading the kept copy gives the same values
// and lists, and the kept folder is removed again.
void check_kept_handover(const postrel::Handover& h, const std::string& data_ini);

}  // namespace postrel_fuzz
