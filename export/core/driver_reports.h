#pragma once
// What the Access driver says about the file while it reads it. The driver
// reports a page it cannot read, a broken page chain or rows it had to
// skip only as text on the standard error stream and then goes on as if
// the table ended there: an export that trusted it would write part of a
// table as the whole. While a DriverReports lives, that stream goes to a
// private file; what came is passed on to the real stream unchanged, and
// a report of damage makes the export fail.
#include <optional>
#include <string>

#include "export/core/recordset.h"

namespace dabrix {

class DriverReports {
 public:
  // Starts listening (nothing is caught when the stream cannot be moved).
  DriverReports();
  // Passes on what is still held and gives the stream back.
  ~DriverReports();
  DriverReports(const DriverReports&) = delete;
  DriverReports& operator=(const DriverReports&) = delete;

  // Passes on what the driver said so far and, when one of its lines
  // reports damage, the error that names the file and that line.
  std::optional<EngineError> Damage(const std::string& path);

 private:
  std::string TakeText();
  int saved_ = -1;  // the real standard error stream
  int file_ = -1;   // where it goes meanwhile
};

// The first line of text that reports a damaged file, or empty.
std::string damage_report(const std::string& text);

}  // namespace dabrix
