/*
 * Keeps undo steps as a stack whose saved bytes lie one after another in a single spill file. Push
 * copies a step's bytes to the end of that file before adding the record; PopBack moves the end
 * back to where the step began, so later bytes overwrite them. Saved bytes therefore have to be
 * read through SpillFd before PopBack.
 */
#include "core/undo_journal.h"

#include <unistd.h>

#include "core/file_io.h"

namespace octrune {

const char* UndoDescription(UndoType type) {
  switch (type) {
    case UndoType::ByteChanged: return "Byte changed";
    case UndoType::BytesRemoved: return "Byte(s) removed";
    case UndoType::InsertBuffer: return "Insert buffer";
    case UndoType::ReplaceSelection: return "Replace selection";
    case UndoType::AppendBuffer: return "Append buffer";
    case UndoType::InsertNibble: return "Insert nibble";
    case UndoType::DeleteNibble: return "Delete nibble";
    case UndoType::Convert: return "Convert";
  }
  return "";
}

UndoJournal::UndoJournal(std::filesystem::path temp_folder)
    : temp_folder_(std::move(temp_folder)) {}

UndoJournal::~UndoJournal() {
  if (spill_fd_ >= 0) ::close(spill_fd_);
}

void UndoJournal::Reset() {
  records_.clear();
  spill_end_ = 0;
  // If the file can't be emptied it is given up, and the next Push with bytes to save makes a new
  // one.
  if (spill_fd_ >= 0 && ::ftruncate(spill_fd_, 0) != 0) {
    ::close(spill_fd_);
    spill_fd_ = -1;
  }
}

std::string UndoJournal::Description() const {
  return records_.empty() ? "No Undo" : UndoDescription(records_.back().type);
}

bool UndoJournal::Push(UndoRecord record, int fd, std::int64_t offset, std::int64_t length) {
  // Set even without saved bytes, as PopBack takes the new end from it: after steps of 100 and 50
  // bytes the end is 150, and popping the second brings it back to 100.
  record.saved_offset = spill_end_;
  record.saved_length = 0;
  if (length > 0) {
    if (spill_fd_ < 0) {
      std::filesystem::path path;
      spill_fd_ = make_temp_file(temp_folder_, "octrune-undo-", ".tmp", path);
      if (spill_fd_ < 0) return false;
      ::unlink(path.c_str());  // unnamed from here on: gone when closed
    }
    // A failure here leaves records_ and spill_end_ untouched, so a later copy starts at the same
    // place.
    if (!copy_range(fd, offset, spill_fd_, spill_end_, length, false)) return false;
    record.saved_length = length;
    spill_end_ += length;
  }
  records_.push_back(record);
  // The oldest step goes once there are more than the journal keeps; its
  // bytes stay in the spill file until the journal empties.
  if (static_cast<int>(records_.size()) > kMaxSteps) records_.pop_front();
  return true;
}

void UndoJournal::PopBack() {
  if (records_.empty()) return;
  spill_end_ = records_.back().saved_offset;
  records_.pop_back();
  if (records_.empty()) Reset();
}

}  // namespace octrune
