#pragma once
// Hand-overs whose message went out but that could not be cleared (their
// file on a full or read-only disk, or past the file-size limit). Each is
// recorded as done, in a folder of the user's own, so that a later run
// finds the record and never sends the message a second time.
//
// A record is a file "<place>-<digest>" of folder "postrel-done" in the
// state folder (in the runtime folder when that cannot be written): place
// stands for the hand-over's file (its full path), digest for what it held
// (its keys and its lists' bytes). The name alone is the record, so that
// one can be made where the disk has no room left for its text; the text,
// when there is room, says what became of the message.
#include <optional>
#include <string>

namespace postrel {

struct DoneRecord {
  std::string file;  // the record itself
  std::string when;  // when it was made, "2026/12/14 07:05:09"
  std::string what;  // what became of the message; may be empty
};

// SHA-256 of bytes, in hex: what a hand-over held, told apart from any other.
std::string ContentDigest(const std::string& bytes);

// Records the hand-over data_ini, which held what digest stands for, as
// done: what says what became of its message. The record's file, or an
// empty text and why (each folder tried and the system's reason).
std::string RecordHandoverDone(const std::string& data_ini, const std::string& digest, const std::string& what,
                               std::string* why = nullptr);

// The record of this hand-over when it holds what it held when recorded.
// A record of the same file with another digest is of a hand-over since
// replaced, and goes.
std::optional<DoneRecord> FindHandoverDone(const std::string& data_ini, const std::string& digest);

// Removes the record once its hand-over is cleared.
void ForgetHandoverDone(const DoneRecord& record);

}  // namespace postrel
