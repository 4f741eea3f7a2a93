/*
 * Edits a file through a working copy on disk, with undo, search, cursor and selection. Single
 * bytes are read through one cached window of the copy, while edits write to the copy and then
 * patch or invalidate that window. An edit first passes CanChange, which applies the limits and
 * pushes an undo record, and then changes the bytes; Undo reads the record back and reverses it
 * with the same low-level steps. Saving streams the copy over the target and empties the journal,
 * so undo does not reach past a save.
 */
#include "core/hexeditor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>

#include "core/backup.h"
#include "core/file_io.h"
#include "core/hex_text.h"
#include "core/working_copies.h"
#include "platform/atomic_file.h"
#include "platform/link_target.h"
#include "platform/regular_file.h"

namespace octrune {

namespace {

// Tail moves, nibble shifts, conversions and searches stream through blocks
// of this size, so memory stays bounded whatever the data size.
constexpr std::int64_t kBlock = 1 << 20;

// Folds A to Z by plain byte value, whatever the locale: 65 becomes 97, and bytes above 0x7F stay
// as they are.
std::uint8_t lower(std::uint8_t b) {
  return (b >= 'A' && b <= 'Z') ? static_cast<std::uint8_t>(b + 32) : b;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

THexEditor::THexEditor(const std::filesystem::path& temp_folder)
    : temp_folder_(temp_folder), window_(kWindowSize), journal_(temp_folder) {
  // -1 stands for a marker that is not set; Marker also returns it for an index out of range.
  markers_.fill(-1);
  // A failure here does not throw: the object exists with a negative descriptor, and the reason in
  // error_ is what later calls repeat through Fail(error_).
  work_fd_ = CreateWorkingCopy(temp_folder_, work_path_, work_slot_);
  if (work_fd_ < 0) error_ = "Cannot create the working copy in " + temp_folder_.string() +
                             ": " + std::strerror(errno);
}

THexEditor::~THexEditor() {
  if (work_fd_ >= 0) {
    if (::ftruncate(work_fd_, 0) != 0) { /* removed below in any case */ }
    ::close(work_fd_);
    ::unlink(work_path_.c_str());
    // The slot is given up last, once the file it stands for is closed and unlinked.
    ForgetWorkingCopy(work_slot_);
  }
}

// Returns false so that a caller can store the reason and leave in one statement. A later success
// does not clear error_, so its text means something only right after a call has failed.
bool THexEditor::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

// ---------------------------------------------------------------- files

bool THexEditor::LoadFromFile(const std::filesystem::path& name) {
  std::string error;
  int in = platform::open_regular_file(name, error);
  if (in < 0) return Fail(error);
  struct stat st {};
  ::fstat(in, &st);
  // Copy into a fresh working copy first, so a read error half-way leaves
  // the current buffer as it was.
  std::filesystem::path fresh_path;
  int fresh_slot = -1;
  int fresh = CreateWorkingCopy(temp_folder_, fresh_path, fresh_slot);
  if (fresh < 0) {
    const int err = errno;
    ::close(in);
    return Fail("Cannot make the working copy of " + name.string() + " in " + temp_folder_.string() + ": " +
                platform::system_reason(err));
  }
  // The copy's own trouble (its folder full, a size limit) is told from the
  // file's: the file itself may be whole.
  bool write_failed = false;
  // The comma expression notes that the copy is at fault and still yields false. Setting the full
  // length first makes the fresh file read as zeros throughout, which is what allows copy_range to
  // skip the holes of the source.
  bool ok = ::ftruncate(fresh, st.st_size) == 0 || (write_failed = true, false);
  if (ok) ok = copy_range(in, 0, fresh, 0, st.st_size, true, &write_failed);
  // The close and unlink calls below may overwrite errno before the message is built from it.
  int saved_errno = errno;
  ::close(in);
  if (!ok) {
    ::close(fresh);
    ::unlink(fresh_path.c_str());
    ForgetWorkingCopy(fresh_slot);
    if (write_failed)
      return Fail("Cannot make the working copy of " + name.string() + " in " + temp_folder_.string() + ": " +
                  platform::system_reason(saved_errno));
    return Fail("Cannot read " + name.string() + ": " + std::strerror(saved_errno));
  }
  // Opened without O_TRUNC and closed at once, just to learn whether the file can be written. A
  // refusal does not fail the load; it ends up in read_only_.
  int probe = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  bool writable = probe >= 0;
  if (probe >= 0) ::close(probe);

  // No path below returns false, so the old working copy is given up only now that the new one is
  // complete.
  if (work_fd_ >= 0) {
    ::close(work_fd_);
    ::unlink(work_path_.c_str());
    ForgetWorkingCopy(work_slot_);
  }
  work_fd_ = fresh;
  work_path_ = fresh_path;
  work_slot_ = fresh_slot;
  // What saves and backups of this file that were killed midway left (each
  // as large as the file) goes now, under the suite's proof that it is ours.
  if (const std::filesystem::path target = platform::link_target(name); !target.empty()) {
    platform::remove_stale_temp_files(target);
    RemoveStaleBackupTemporaries(target, backup_extension_);
  }
  // Size and stamp come from the fstat made before copying, so they describe the file as it was
  // when the copy began.
  size_ = st.st_size;
  file_name_ = name.string();
  file_stamp_ = platform::file_stamp(st);
  read_only_ = !writable;
  ResetState();
  return true;
}

// For use when the whole content has been replaced: undo records, changed marks and the selection
// hold positions in the former data and would point at the wrong bytes. Markers, insert mode and
// the view flags are kept.
void THexEditor::ResetState() {
  journal_.Reset();
  changed_.clear();
  modified_ = false;
  sel_start_ = sel_end_ = sel_anchor_ = -1;
  selecting_ = false;
  cursor_ = 0;
  char_area_ = false;
  nibble_ = 0;
  InvalidateWindow();
  RequestStateChanged();
}

bool THexEditor::SaveToFile(const std::filesystem::path& name) {
  if (!Valid()) return Fail(error_);
  std::error_code ec;
  // Equal names settle it without touching the disk; equivalent also finds the same file under
  // another path, such as through a link.
  bool same_file = name.string() == file_name_ ||
                   (std::filesystem::exists(name, ec) && std::filesystem::exists(file_name_, ec) &&
                    std::filesystem::equivalent(name, file_name_, ec));
  // Cleared first, so that a save that makes no backup does not report or drop the one of an
  // earlier save.
  last_backup_ = BackupMade{};
  if (create_backup_ && modified_ && same_file && std::filesystem::exists(name, ec)) {
    // A save that is going to be refused makes no backup to leave behind.
    const std::filesystem::path target = platform::link_target(name);
    if (target.empty() || ::access(target.c_str(), W_OK) != 0)
      return Fail(name.string() + ": " + std::strerror(errno));
    std::string error;
    if (!MakeBackup(name, backup_extension_, last_backup_, error)) return Fail(error);
  }
  std::string error;
  bool touched = false;
  bool ok = replace_file(
      name,
      [&](int out) {
        // Growing the output to its full size first makes it read as zeros, so the holes of the
        // working copy can be skipped and a hole at the very end still counts towards the length.
        return ::ftruncate(out, size_) == 0 && copy_range(work_fd_, 0, out, 0, size_, true);
      },
      error, size_, false, &touched, last_backup_.name, [&] { return platform::mark_of_file(work_fd_, size_); });
  if (!ok) {
    // A file the failed save left as it was needs no backup; once it was
    // written into, the backup holds its old bytes and stays.
    if (!touched) DropFreshBackup(last_backup_);
    else if (!last_backup_.name.empty()) error += "; its old bytes are kept in " + last_backup_.name.string();
    last_backup_ = BackupMade{};
    return Fail(error);
  }
  changed_.clear();
  modified_ = false;
  read_only_ = false;
  file_name_ = name.string();
  file_stamp_ = platform::file_stamp(name);
  // A record carries the modified flag of its time. Undone after a save, it could call the data
  // unmodified although it no longer matches the file just written.
  journal_.Reset();
  RequestStateChanged();
  return true;
}

// Without the stamp of an existing file there is nothing to compare with, and the answer is false.
bool THexEditor::FileChangedOnDisk() const {
  return file_stamp_.exists && !(platform::file_stamp(file_name_) == file_stamp_);
}

// An export: the file name, the modified flag and the journal stay as they are. The output is
// digits alone, without blanks or line breaks, so its size is known to be twice the data's and can
// be passed on for the check for room.
bool THexEditor::SaveAsHexText(const std::filesystem::path& name) {
  std::string error;
  bool ok = replace_file(
      name,
      [&](int out) {
        std::string block(static_cast<size_t>(std::min(size_, kBlock)), '\0');
        std::int64_t out_pos = 0;
        for (std::int64_t pos = 0; pos < size_; pos += kBlock) {
          std::int64_t n = std::min(kBlock, size_ - pos);
          if (read_at(work_fd_, pos, block.data(), n) != n) return false;
          std::string hex = BytesToHex(std::string_view(block.data(), n), swap_nibbles_);
          if (!write_at(out, out_pos, hex.data(), static_cast<std::int64_t>(hex.size())))
            return false;
          out_pos += static_cast<std::int64_t>(hex.size());
        }
        return true;
      },
      error, 2 * size_);
  return ok || Fail(error);
}

// Empties the present working copy and goes on using it. The name is merely recorded; no file is
// made under it here.
void THexEditor::NewBuffer(const std::string& name) {
  if (work_fd_ >= 0 && ::ftruncate(work_fd_, 0) != 0) error_ = std::strerror(errno);
  size_ = 0;
  file_name_ = name;
  file_stamp_ = {};
  read_only_ = true;
  ResetState();
}

// ---------------------------------------------------------------- data

bool THexEditor::LoadWindow(std::int64_t pos) {
  // Centred on pos, so that steps in either direction stay inside the window for a while; near the
  // start of the data it begins at 0.
  std::int64_t start = std::max<std::int64_t>(0, pos - kWindowSize / 2);
  std::int64_t got = read_at(work_fd_, start, window_.data(), kWindowSize);
  if (got < 0) {
    // A failed read may have overwritten part of the window already, so the old bounds must not be
    // used with it any more.
    InvalidateWindow();
    return false;
  }
  window_start_ = start;
  window_length_ = got;
  return true;
}

// Gives 0 to 255, or -1 outside the data and on a read error. Check the result before narrowing it
// to a byte, where -1 would turn into 255.
int THexEditor::GetByte(std::int64_t pos) {
  if (pos < 0 || pos >= size_) return -1;
  // Keep a row's worth of bytes (at most 256) after pos inside the window.
  std::int64_t window_end = window_start_ + window_length_;
  // A negative window_start_ means no window is loaded. The test against size_ matters near the
  // end: with 1000 bytes and a window that reaches the last one, position 900 is served although
  // just 100 bytes follow. Without it, each such call would load the window again.
  bool inside = window_start_ >= 0 && pos >= window_start_ && pos < window_end &&
                (pos + 256 <= window_end || window_end >= size_);
  if (!inside && !LoadWindow(pos)) return -1;
  // The read may have brought fewer bytes than asked for, so pos is checked again against what was
  // really loaded.
  if (pos >= window_start_ + window_length_) return -1;
  return window_[static_cast<size_t>(pos - window_start_)];
}

std::optional<std::string> THexEditor::BufferFromFile(std::int64_t pos, std::int64_t length) {
  if (pos < 0 || pos >= size_ || length < 0) {
    error_ = "Invalid BufferFromFile argument";
    return std::nullopt;
  }
  // A length past the end is cut: 50 bytes from position 90 of 100 give 10. Comparing with size_ -
  // pos avoids a sum that could overflow.
  length = std::min(length, size_ - pos);
  std::string out;
  try {
    out.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    error_ = "Not enough memory for " + std::to_string(length) + " bytes";
    return std::nullopt;
  }
  if (read_at(work_fd_, pos, out.data(), length) != length) {
    error_ = std::strerror(errno);
    return std::nullopt;
  }
  return out;
}

bool THexEditor::ByteChanged(std::int64_t pos) const { return changed_.count(pos) != 0; }

// Drops the marks at pos and behind it, since those bytes may have moved or been replaced; marks
// before pos still name the right bytes.
void THexEditor::CutChangedMarks(std::int64_t pos) {
  changed_.erase(changed_.lower_bound(pos), changed_.end());
}

// ---------------------------------------------------------------- gate

void THexEditor::RequestStateChanged() {
  if (OnStateChanged) OnStateChanged();
}

// The gate that editing methods pass before they touch the data. It must come first, because the
// undo record takes the old bytes from the working copy. removed and inserted are byte counts at
// pos. When it returns false the data is unchanged and error_ says why; when it returns true a
// record is in the journal and the caller is expected to make the change.
bool THexEditor::CanChange(UndoType type, std::int64_t pos, std::int64_t removed,
                           std::int64_t inserted, bool high) {
  RequestStateChanged();
  if (!Valid()) return Fail(error_);
  // A read-only view refuses every change, whatever path it comes from
  // (keys, menu commands, imports, conversions).
  if (read_only_view_) return Fail("The data is read-only");
  // An insert or an append can start from nothing; the other types need a byte that exists.
  if (size_ == 0 && type != UndoType::InsertBuffer && type != UndoType::AppendBuffer)
    return Fail("No data");
  if (no_size_change_) {
    switch (type) {
      case UndoType::BytesRemoved:
      case UndoType::InsertBuffer:
      case UndoType::AppendBuffer:
      case UndoType::InsertNibble:
      case UndoType::DeleteNibble:
        return Fail("The data size is fixed");
      case UndoType::ReplaceSelection:
        // Replacing 4 bytes with 4 passes, replacing 4 with 3 does not.
        if (removed != inserted) return Fail("The data size is fixed");
        break;
      default: break;
    }
  }
  // Undo brings back cursor and selection as they stand at this point, not as they were before the
  // command began: for SetAsText that is everything selected and the cursor at 0.
  UndoRecord r;
  r.type = type;
  r.modified = modified_;
  r.cursor = cursor_;
  r.nibble = static_cast<std::uint8_t>(char_area_ ? 0 : nibble_);
  r.char_area = char_area_;
  r.sel_start = sel_start_;
  r.sel_end = sel_end_;
  r.sel_anchor = sel_anchor_;
  r.position = pos;
  r.removed = removed;
  r.inserted = inserted;
  r.old_size = size_;
  r.high = high;
  bool ok;
  // What is kept depends on what the undo needs. A single byte fits in the record. A range is
  // handed to the journal with its descriptor and position, and Undo reads it back through
  // SpillFd. Inserting and appending destroy nothing, so their counts are enough.
  if (type == UndoType::ByteChanged || type == UndoType::InsertNibble ||
      type == UndoType::DeleteNibble) {
    r.changed_mark = ByteChanged(pos);
    int b = GetByte(pos);
    r.old_byte = static_cast<std::uint8_t>(b < 0 ? 0 : b);
    ok = journal_.Push(r);
  } else if (type == UndoType::BytesRemoved || type == UndoType::ReplaceSelection ||
             type == UndoType::Convert) {
    ok = journal_.Push(r, work_fd_, pos, removed);
  } else {
    ok = journal_.Push(r);
  }
  if (!ok) return Fail("Cannot keep the undo step: " + std::string(std::strerror(errno)));
  // Set after the record has taken the old flag, so that undoing the first change makes the data
  // unmodified again.
  modified_ = true;
  return true;
}

// ---------------------------------------------------------------- primitives

bool THexEditor::SetSize(std::int64_t size) {
  // Growing adds zero bytes at the end and shrinking cuts the tail; moving data is up to the
  // caller. size_ follows only when the file really changed, so the two stay in step.
  if (::ftruncate(work_fd_, size) != 0) return Fail(std::strerror(errno));
  size_ = size;
  InvalidateWindow();
  return true;
}

// Removes [from, to), limited to the data. Even an empty range ends the selection and cuts the
// marks from there on.
bool THexEditor::RemoveRange(std::int64_t from, std::int64_t to) {
  from = std::clamp<std::int64_t>(from, 0, size_);
  to = std::clamp<std::int64_t>(to, from, size_);
  if (to > from) {
    // The tail moves down; its holes stay holes.
    if (!move_range(work_fd_, to, from, size_ - to)) return Fail(std::strerror(errno));
    // The file is shortened after the tail has moved; the other way round would cut off bytes
    // still to be moved. Removing [2, 5) from 10 bytes moves 5 bytes from 5 to 2 and leaves 7.
    if (!SetSize(size_ - (to - from))) return false;
  }
  CutChangedMarks(from);
  InvalidateWindow();
  ClampCursor();
  sel_start_ = sel_end_ = sel_anchor_ = -1;
  selecting_ = false;
  RequestStateChanged();
  return true;
}

// Makes room for count bytes at pos. The file grows first because move_range needs it to reach the
// end of the target range: with 10 bytes, pos 4 and count 3, it grows to 13 and 6 bytes move from
// 4 to 7. The gap is not cleared and may still hold old bytes, so the caller must fill all of it.
bool THexEditor::OpenGap(std::int64_t pos, std::int64_t count) {
  std::int64_t old_size = size_;
  if (!SetSize(old_size + count)) return false;
  // The tail moves up; its holes stay holes.
  if (!move_range(work_fd_, pos, pos + count, old_size - pos)) return Fail(std::strerror(errno));
  CutChangedMarks(pos);
  InvalidateWindow();
  return true;
}

bool THexEditor::InsertAt(std::int64_t pos, const std::string& bytes) {
  auto n = static_cast<std::int64_t>(bytes.size());
  if (!OpenGap(pos, n)) return false;
  if (!write_at(work_fd_, pos, bytes.data(), n)) return Fail(std::strerror(errno));
  return true;
}

bool THexEditor::InsertFromFd(std::int64_t pos, int fd, std::int64_t offset, std::int64_t count) {
  if (!OpenGap(pos, count)) return false;
  // Holes are not skipped here: the gap may hold old bytes, and zeros left unwritten would let
  // them show through.
  if (!copy_range(fd, offset, work_fd_, pos, count, false)) return Fail(std::strerror(errno));
  return true;
}

// The nibbles from pos on move by four bits, in place, block by block:
// inserting walks from the end (each new byte needs the old byte before it),
// deleting from the front (each new byte needs the old byte after it).
bool THexEditor::ShiftNibbles(std::int64_t pos, bool high, bool insert) {
  // With the bytes 12 34 (hex) and pos 0, inserting gives 01 23 40 at the high nibble and 10 23 40
  // at the low one. Deleting gives 23 40 for the high nibble and 13 40 for the low one: the data
  // keeps its size and the last nibble becomes 0.
  std::int64_t old_size = size_;
  // The input holds one byte more than the output, as each new byte joins halves of two
  // neighbouring old ones.
  std::vector<std::uint8_t> in(static_cast<size_t>(kBlock + 1)), out(static_cast<size_t>(kBlock));
  if (insert) {
    if (!SetSize(old_size + 1)) return false;
    // new[i] = low(old[i-1]) << 4 | high(old[i]) for i > pos, old[size] = 0.
    for (std::int64_t end = old_size + 1; end > pos + 1;) {
      std::int64_t start = std::max(pos + 1, end - kBlock);
      std::int64_t n = end - start;
      // Needs old[start-1 .. end-1]; old[old_size] reads as 0 (new byte).
      std::int64_t want = n + 1;
      std::fill(in.begin(), in.begin() + want, 0);
      if (read_at(work_fd_, start - 1, in.data(), std::min(want, old_size - (start - 1))) < 0)
        return Fail(std::strerror(errno));
      for (std::int64_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((in[i] & 0x0F) << 4 | in[i + 1] >> 4);
      if (!write_at(work_fd_, start, out.data(), n)) return Fail(std::strerror(errno));
      end = start;
    }
    // The loop stopped above pos, so this byte still has its old value. Its low nibble has already
    // gone into the next byte, and a zero takes the place of the inserted nibble.
    std::uint8_t first = 0;
    if (read_at(work_fd_, pos, &first, 1) != 1) return Fail(std::strerror(errno));
    first = high ? static_cast<std::uint8_t>(first >> 4) : static_cast<std::uint8_t>(first & 0xF0);
    if (!write_at(work_fd_, pos, &first, 1)) return Fail(std::strerror(errno));
  } else {
    // new[i] = low(old[i]) << 4 | high(old[i+1]), old[size] = 0; for the low
    // nibble the first byte keeps its high nibble.
    for (std::int64_t start = pos; start < old_size;) {
      std::int64_t n = std::min(kBlock, old_size - start);
      std::int64_t want = n + 1;
      // read_at stops at the end of the data, so the zero set here is what shifts into the last
      // byte. Without the fill, a shorter last block would pick up a byte left from the block
      // before.
      std::fill(in.begin(), in.begin() + want, 0);
      if (read_at(work_fd_, start, in.data(), std::min(want, old_size - start)) < 0)
        return Fail(std::strerror(errno));
      for (std::int64_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((in[i] & 0x0F) << 4 | in[i + 1] >> 4);
      if (start == pos && !high) out[0] = static_cast<std::uint8_t>((in[0] & 0xF0) | in[1] >> 4);
      if (!write_at(work_fd_, start, out.data(), n)) return Fail(std::strerror(errno));
      start += n;
    }
  }
  CutChangedMarks(pos);
  InvalidateWindow();
  return true;
}

bool THexEditor::ConvertBytes(std::int64_t from, std::int64_t count,
                              TTranslationType to_ansi_from, TTranslationType from_ansi_to) {
  // Each block goes to ANSI and from there to the wanted table, in place and byte for byte, so the
  // length stays the same and blocks need no overlap.
  std::vector<std::uint8_t> block(static_cast<size_t>(std::min(kBlock, count)));
  for (std::int64_t pos = from; pos < from + count;) {
    std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), from + count - pos);
    if (read_at(work_fd_, pos, block.data(), n) != n) return Fail(std::strerror(errno));
    TranslateToAnsi(to_ansi_from, block.data(), static_cast<size_t>(n));
    TranslateFromAnsi(from_ansi_to, block.data(), static_cast<size_t>(n));
    if (!write_at(work_fd_, pos, block.data(), n)) return Fail(std::strerror(errno));
    pos += n;
  }
  InvalidateWindow();
  return true;
}

// ---------------------------------------------------------------- editing

bool THexEditor::ChangeByte(std::int64_t pos, std::uint8_t value) {
  int old = GetByte(pos);
  if (old < 0) return Fail("Invalid position");
  // Writing the value that is already there succeeds without an undo step, a changed mark or the
  // modified flag.
  if (old == value) return true;
  if (!CanChange(UndoType::ByteChanged, pos, 1, 1)) return false;
  if (!write_at(work_fd_, pos, &value, 1)) return Fail(std::strerror(errno));
  // The window is patched rather than invalidated, so that typing over bytes does not read it from
  // the disk again for each key.
  if (window_start_ >= 0 && pos >= window_start_ && pos < window_start_ + window_length_)
    window_[static_cast<size_t>(pos - window_start_)] = value;
  if (!insert_mode_) changed_.insert(pos);
  return true;
}

// pos may equal size_, which inserts at the end. Empty input returns false without setting error_,
// so a caller should not show the message for it.
bool THexEditor::InsertBuffer(const std::string& bytes, std::int64_t pos) {
  if (bytes.empty()) return false;
  if (pos < 0 || pos > size_) return Fail("Invalid position");
  auto n = static_cast<std::int64_t>(bytes.size());
  if (!CanChange(UndoType::InsertBuffer, pos, 0, n)) return false;
  if (!InsertAt(pos, bytes)) return false;
  // Selection ends are inclusive: 3 bytes inserted at cursor 10 leave 10 to 12 selected, and the
  // cursor stays at 10.
  if (pos == cursor_) {
    sel_start_ = sel_anchor_ = pos;
    sel_end_ = pos + n - 1;
  }
  RequestStateChanged();
  return true;
}

bool THexEditor::AppendBuffer(const std::string& bytes) {
  if (bytes.empty()) return false;
  std::int64_t old = size_;
  auto n = static_cast<std::int64_t>(bytes.size());
  if (!CanChange(UndoType::AppendBuffer, old, 0, n)) return false;
  if (!SetSize(old + n) || !write_at(work_fd_, old, bytes.data(), n))
    return Fail(std::strerror(errno));
  // Appending 4 bytes to 10 puts the cursor on 10 and selects 10 to 13.
  cursor_ = old;
  nibble_ = 0;
  sel_start_ = sel_anchor_ = old;
  sel_end_ = old + n - 1;
  RequestStateChanged();
  return true;
}

bool THexEditor::ReplaceSelection(std::string bytes) {
  if (!HasSelection()) return InsertBuffer(bytes, cursor_);
  std::int64_t start = sel_start_;
  std::int64_t length = sel_end_ - sel_start_ + 1;
  auto n = static_cast<std::int64_t>(bytes.size());
  // With a fixed size the longer side is cut to the shorter. Six bytes over a selection of 4 write
  // the first 4; two bytes over 4 change the first 2 and shrink the selection to them. The counts
  // given to CanChange are then equal, which is what it demands in this mode.
  if (no_size_change_) {
    if (n > length) {
      bytes.resize(static_cast<size_t>(length));
      n = length;
    } else if (n < length) {
      if (n == 0) return false;
      length = n;
      sel_end_ = start + n - 1;
    }
  }
  if (!CanChange(UndoType::ReplaceSelection, start, length, n)) return false;
  bool cursor_at_start = cursor_ == start;
  if (no_size_change_) {
    // Same length: written over in place, the tail never moves.
    if (!write_at(work_fd_, start, bytes.data(), n)) return Fail(std::strerror(errno));
    CutChangedMarks(start);
    InvalidateWindow();
  } else {
    // RemoveRange clamps the cursor to the shortened data, so its place is kept aside and set
    // again, within the new limit, once the new bytes are in.
    std::int64_t keep_cursor = cursor_;
    if (!RemoveRange(start, start + length)) return false;
    if (n > 0 && !InsertAt(start, bytes)) return false;
    cursor_ = std::min(keep_cursor, MaxCursor());
  }
  // The new bytes are selected when the cursor stood at the start of the old selection, as it does
  // after SelectAll.
  if (cursor_at_start && n > 0) {
    sel_start_ = sel_anchor_ = start;
    sel_end_ = start + n - 1;
  } else {
    sel_start_ = sel_end_ = sel_anchor_ = -1;
  }
  RequestStateChanged();
  return true;
}

bool THexEditor::DeleteSelection() {
  // sel_end_ is inclusive while RemoveRange takes an exclusive end, hence the + 1. Without a
  // selection the byte at the cursor goes.
  std::int64_t from = HasSelection() ? sel_start_ : cursor_;
  std::int64_t to = HasSelection() ? sel_end_ + 1 : cursor_ + 1;
  // In insert mode the cursor may stand just behind the last byte, where there is nothing to
  // delete.
  if (from >= size_) return false;
  if (!CanChange(UndoType::BytesRemoved, from, to - from, 0)) return false;
  return RemoveRange(from, to);
}

bool THexEditor::InsertNibble(std::int64_t pos, bool high) {
  // Empty data has no byte to shift, so one zero byte is appended instead, and the undo record is
  // that of an append.
  if (size_ == 0) return AppendBuffer(std::string(1, '\0'));
  if (pos < 0 || pos >= size_) return Fail("Invalid position");
  if (!CanChange(UndoType::InsertNibble, pos, 0, 1, high)) return false;
  bool ok = ShiftNibbles(pos, high, true);
  RequestStateChanged();
  return ok;
}

bool THexEditor::DeleteNibble(std::int64_t pos, bool high) {
  if (pos < 0 || pos >= size_) return Fail("Invalid position");
  if (!CanChange(UndoType::DeleteNibble, pos, 1, 0, high)) return false;
  bool ok = ShiftNibbles(pos, high, false);
  RequestStateChanged();
  return ok;
}

bool THexEditor::ConvertRange(std::int64_t from, std::int64_t to, TTranslationType target,
                              TTranslationType source) {
  // to is inclusive, so the last valid value is size_ - 1.
  if (from < 0 || from > to || to >= size_ || target == source) return false;
  std::int64_t n = to - from + 1;
  if (!CanChange(UndoType::Convert, from, n, n)) return false;
  // The order of the tables turns round here: ConvertBytes takes the source first and the target
  // second.
  bool ok = ConvertBytes(from, n, source, target);
  RequestStateChanged();
  return ok;
}

// The cursor goes to the start of the selection, and ReplaceSelection relies on that to leave the
// new content selected after SetAsText and SetAsHex.
void THexEditor::SelectAll() {
  if (size_ == 0) return;
  cursor_ = 0;
  nibble_ = 0;
  sel_start_ = sel_anchor_ = 0;
  sel_end_ = size_ - 1;
  RequestStateChanged();
}

bool THexEditor::SetAsText(const std::string& text) {
  std::string bytes = text;
  TranslateFromAnsi(translation_, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
  // Checked before SelectAll, so that a refused call leaves cursor and selection alone; SetAsHex
  // does the same.
  if (read_only_view_) return Fail("The data is read-only");
  SelectAll();
  return ReplaceSelection(bytes);
}

bool THexEditor::SetAsHex(const std::string& text) {
  if (read_only_view_) return Fail("The data is read-only");
  SelectAll();
  return ReplaceSelection(HexToBytes(text, swap_nibbles_));
}

// An empty result means no data or a failed read; in the second case BufferFromFile has set
// error_. The bytes and twice as many digits are in memory together, unlike in SaveAsHexText,
// which goes block by block.
std::string THexEditor::GetAsHex() {
  if (size_ == 0) return {};
  auto bytes = BufferFromFile(0, size_);
  return bytes ? BytesToHex(*bytes, swap_nibbles_) : std::string();
}

bool THexEditor::Undo() {
  if (journal_.Empty()) {
    journal_.Reset();
    return false;
  }
  // The reversal below uses the low-level steps and not the editing methods, which would pass
  // CanChange and push a new record for the undo itself.
  const UndoRecord r = journal_.Back();
  bool ok = true;
  switch (r.type) {
    case UndoType::ByteChanged:
      ok = write_at(work_fd_, r.position, &r.old_byte, 1);
      if (r.changed_mark) changed_.insert(r.position);
      else changed_.erase(r.position);
      InvalidateWindow();
      break;
    case UndoType::BytesRemoved:
      ok = InsertFromFd(r.position, journal_.SpillFd(), r.saved_offset, r.saved_length);
      break;
    case UndoType::InsertBuffer:
      ok = RemoveRange(r.position, r.position + r.inserted);
      break;
    case UndoType::ReplaceSelection:
      // Equal lengths need no move of the tail, so the old bytes are copied back in place. Zeros
      // among them are written too, since the range now holds other data.
      if (r.removed == r.inserted) {
        ok = copy_range(journal_.SpillFd(), r.saved_offset, work_fd_, r.position, r.saved_length,
                        false);
      } else {
        ok = RemoveRange(r.position, r.position + r.inserted) &&
             (r.saved_length == 0 ||
              InsertFromFd(r.position, journal_.SpillFd(), r.saved_offset, r.saved_length));
      }
      break;
    case UndoType::AppendBuffer:
      cursor_ = 0;
      ok = SetSize(r.old_size);
      break;
    // Take 12 34 with the high nibble at 0 deleted, now 23 40. The opposite shift gives 02 34 00,
    // the old size cuts it to 02 34, and the recorded byte brings back the lost nibble: 12 34.
    case UndoType::InsertNibble:
    case UndoType::DeleteNibble:
      // Shift back, then restore the size and the byte the shift touched.
      ok = ShiftNibbles(r.position, r.high, r.type == UndoType::DeleteNibble) &&
           SetSize(r.old_size) && write_at(work_fd_, r.position, &r.old_byte, 1);
      break;
    case UndoType::Convert:
      ok = copy_range(journal_.SpillFd(), r.saved_offset, work_fd_, r.position, r.saved_length,
                      false);
      break;
  }
  InvalidateWindow();
  // A record keeps the changed mark of one byte at most, so after a larger step the marks from its
  // position on are dropped, not restored.
  if (r.type != UndoType::ByteChanged) CutChangedMarks(r.position);
  if (r.type == UndoType::InsertNibble || r.type == UndoType::DeleteNibble) {
    if (r.changed_mark) changed_.insert(r.position);
  }
  // Restored after the data, because RemoveRange clamps the cursor and clears the selection on its
  // way.
  cursor_ = r.cursor;
  char_area_ = r.char_area;
  nibble_ = r.nibble;
  ClampCursor();
  sel_start_ = r.sel_start;
  sel_end_ = r.sel_end;
  sel_anchor_ = r.sel_anchor;
  selecting_ = false;
  modified_ = r.modified;
  // The record goes even when the reversal failed, so the next Undo turns to the step before it.
  journal_.PopBack();
  RequestStateChanged();
  if (!ok) return Fail("Undo failed: " + std::string(std::strerror(errno)));
  return true;
}

// ---------------------------------------------------------------- search

std::int64_t THexEditor::FindData(std::string pattern, bool translate, bool ignore_case,
                                  std::int64_t last, std::int64_t first) {
  RequestStateChanged();
  auto* p = reinterpret_cast<std::uint8_t*>(pattern.data());
  const auto m = static_cast<std::int64_t>(pattern.size());
  if (m == 0) return -1;
  // The pattern is translated once to the table of the data, so that the blocks can be compared as
  // they are stored.
  if (translate && translation_ != ttAnsi) TranslateFromAnsi(translation_, p, pattern.size());
  if (ignore_case)
    for (auto& c : pattern) c = static_cast<char>(lower(static_cast<std::uint8_t>(c)));
  first = std::max<std::int64_t>(first, 0);
  last = std::min(last, size_ - 1);
  // last is inclusive: the range 10 to 12 has room for a pattern of 3 bytes but not of 4.
  if (last - first + 1 < m) return -1;
  const std::int64_t end = last + 1;  // matches lie inside [first, end)

  // Holes of a sparse working copy read as zeros: a pattern with any
  // non-zero byte can only match where it overlaps stored data, so the
  // search visits data extents only (each widened by m - 1 on both sides).
  bool skip_holes = std::any_of(pattern.begin(), pattern.end(), [](char c) { return c != 0; });

  std::vector<std::uint8_t> block(static_cast<size_t>(kBlock + m));
  std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());
  auto scan = [&](std::int64_t from, std::int64_t to) -> std::int64_t {
    for (std::int64_t pos = from; to - pos >= m;) {
      std::int64_t n = std::min<std::int64_t>(kBlock + m - 1, to - pos);
      // -2 tells a failed read from -1, no match, so that the loop below stops instead of going on
      // to the next extent. The caller of FindData gets -1 for both.
      if (read_at(work_fd_, pos, block.data(), n) != n) return -2;
      if (ignore_case)
        for (std::int64_t i = 0; i < n; ++i) block[i] = lower(block[i]);
      auto* b = reinterpret_cast<const char*>(block.data());
      auto hit = std::search(b, b + n, searcher);
      if (hit != b + n) return pos + (hit - b);
      // Neighbouring blocks share m - 1 bytes, so a match across the border is seen whole: with m
      // = 3 the next block starts 2 bytes before the end of this one. n is at least m here, so pos
      // moves on by at least 1.
      pos += n - (m - 1);
    }
    return -1;
  };

  std::int64_t pos = first;
  while (end - pos >= m) {
    std::int64_t scan_from = pos, scan_to = end;
    if (skip_holes) {
      off_t data = ::lseek(work_fd_, pos, SEEK_DATA);
      // No stored data from pos on, just zeros, which this pattern cannot match.
      if (data < 0 && errno == ENXIO) return -1;
      // Any other lseek error leaves data negative: holes cannot be found, and the rest is
      // searched in one plain scan below.
      if (data >= 0) {
        off_t hole = ::lseek(work_fd_, data, SEEK_HOLE);
        // The pattern may begin with zeros that lie in the hole: with m = 3 and data from 4096, a
        // match can start at 4094. It must not start before pos, though.
        scan_from = std::max<std::int64_t>(pos, data - (m - 1));
        if (hole > data) scan_to = std::min<std::int64_t>(end, hole + (m - 1));
        if (scan_from >= end) return -1;
        std::int64_t hit = scan(scan_from, scan_to);
        if (hit != -1) return hit < 0 ? -1 : hit;
        // When no end of the extent was found, scan_to stayed at end, so everything has been
        // searched already.
        if (hole <= data || hole >= end) return -1;
        // A match that starts before hole ends by hole + m - 1 at the latest, which the scan
        // covered, so going on from here loses none.
        pos = hole;
        continue;
      }
    }
    std::int64_t hit = scan(scan_from, scan_to);
    return hit < 0 ? -1 : hit;
  }
  return -1;
}

// ---------------------------------------------------------------- cursor

std::int64_t THexEditor::MaxCursor() const {
  // Insert mode allows the place behind the last byte, so that typing can extend the data. With 10
  // bytes the limit is 10 there and 9 when overwriting; with none it is 0 in both.
  if (insert_mode_) return size_;
  return std::max<std::int64_t>(0, size_ - 1);
}

void THexEditor::ClampCursor() {
  cursor_ = std::clamp<std::int64_t>(cursor_, 0, MaxCursor());
  if (size_ == 0) nibble_ = 0;
}

void THexEditor::ClearSelection() {
  bool had = HasSelection();
  sel_start_ = sel_end_ = sel_anchor_ = -1;
  selecting_ = false;
  if (had) RequestStateChanged();
}

// Takes the present cursor as the anchor, so it has to be called before the MoveCursor that
// extends the selection. Calls while already selecting keep the first anchor.
void THexEditor::StartSelecting() {
  if (selecting_) return;
  sel_start_ = sel_end_ = -1;
  sel_anchor_ = cursor_;
  selecting_ = true;
  RequestStateChanged();
}

void THexEditor::MoveCursor(std::int64_t pos, bool char_area, int nibble, bool extend) {
  // A position outside the data is clamped, not refused, so callers may pass cursor_ + 1 or the
  // like unchecked.
  pos = std::clamp<std::int64_t>(pos, 0, MaxCursor());
  cursor_ = pos;
  char_area_ = char_area;
  nibble_ = (char_area || size_ == 0) ? 0 : (nibble ? 1 : 0);
  // Extending works only after StartSelecting. Without it the cursor moves and the selection
  // stays; a move that does not extend ends the selection.
  if (!extend || !selecting_) {
    if (!extend) {
      sel_start_ = sel_end_ = sel_anchor_ = -1;
      selecting_ = false;
    }
    RequestStateChanged();
    return;
  }
  if (sel_anchor_ < 0) sel_anchor_ = pos;
  std::int64_t lo = std::min(sel_anchor_, pos), hi = std::max(sel_anchor_, pos);
  // In insert mode the caret stands between bytes: the byte after it is not
  // part of the selection.
  if (insert_mode_) --hi;
  hi = std::min(hi, size_ - 1);
  // From anchor 3 to position 6, insert mode selects 3 to 5 and overwrite mode 3 to 6. Back at the
  // anchor, insert mode leaves hi below lo, which means nothing is selected.
  if (hi < lo) {
    sel_start_ = sel_end_ = -1;
  } else {
    sel_start_ = lo;
    sel_end_ = hi;
  }
  RequestStateChanged();
}

bool THexEditor::SetSelStart(std::int64_t pos) {
  if (pos < 0 || pos >= size_) return Fail("Invalid SelStart");
  MoveCursor(pos, char_area_, 0, false);
  return true;
}

// Selects from the cursor to pos in either direction, both ends included, also in insert mode. The
// cursor is the fixed end, so SetSelStart has to be called first: 3 and then 7 selects 3 to 7.
bool THexEditor::SetSelEnd(std::int64_t pos) {
  if (pos < 0 || pos >= size_) return Fail("Invalid SelEnd");
  sel_anchor_ = cursor_;
  sel_start_ = std::min(cursor_, pos);
  sel_end_ = std::max(cursor_, pos);
  RequestStateChanged();
  return true;
}

// Mode 0 counts value from the start, 1 from the cursor and 2 from the last byte, where a negative
// value goes back; 3 ignores value and stays at the cursor. With strict a target outside the data
// is an error, otherwise it is clamped: 50 in 10 bytes goes to 9.
bool THexEditor::GotoPosition(std::int64_t value, int mode, bool strict) {
  if (size_ == 0) return Fail("Invalid position");
  std::int64_t base = 0;
  switch (mode) {
    case 0: base = 0; break;
    case 1: base = cursor_; break;
    case 2: base = size_ - 1; break;
    case 3: base = cursor_; value = 0; break;
    default: return Fail("Invalid position");
  }
  std::int64_t target;
  // A sum that overflows is replaced by a place just outside the data on the side it was heading
  // for, so the range checks below handle it like any other.
  if (__builtin_add_overflow(base, value, &target)) target = value < 0 ? -1 : size_;
  if (target < 0) {
    if (strict) return Fail("Invalid position");
    target = 0;
  } else if (target >= size_) {
    if (strict) return Fail("Invalid position");
    target = size_ - 1;
  }
  MoveCursor(target, char_area_, 0, false);
  return true;
}

// ---------------------------------------------------------------- typing

void THexEditor::CursorRight() {
  // In the hex area a step is one digit: from the first column of a byte to the second, then to
  // the next byte. At the last allowed position the cursor stays on the second column.
  if (char_area_) {
    MoveCursor(cursor_ + 1, true, 0, false);
  } else if (nibble_ == 0) {
    MoveCursor(cursor_, false, 1, false);
  } else {
    if (cursor_ + 1 <= MaxCursor()) MoveCursor(cursor_ + 1, false, 0, false);
    else MoveCursor(cursor_, false, 1, false);
  }
}

bool THexEditor::TypeChar(std::uint8_t ansi, bool alt_code) {
  if (read_only_view_) return Fail("The data is read-only");
  // Overwriting needs a byte under the cursor, so in this mode empty data takes no input.
  if (!insert_mode_ && cursor_ >= size_) return false;
  int b = TypedByte(translation_, ansi, alt_code);
  if (b < 0) return false;
  std::string byte(1, static_cast<char>(b));
  bool ok;
  std::int64_t at = cursor_;
  if (!insert_mode_) {
    ClearSelection();
    ok = ChangeByte(cursor_, static_cast<std::uint8_t>(b));
  } else if (HasSelection()) {
    // The new byte lands at the start of the selection, while the cursor may stand at its other
    // end.
    at = sel_start_;
    ok = ReplaceSelection(byte);
  } else {
    ok = InsertBuffer(byte, cursor_);
  }
  // This also drops the selection that the insert put around the new byte; otherwise the next
  // character typed would replace it.
  if (ok) MoveCursor(at + 1, true, 0, false);
  return ok;
}

bool THexEditor::TypeHexDigit(char digit) {
  if (read_only_view_) return Fail("The data is read-only");
  int v = hex_digit(digit);
  if (v < 0) return false;
  if (!insert_mode_ && cursor_ >= size_) return false;
  // Behind the last byte there is no old value, and 0 stands in for it.
  int old = GetByte(cursor_);
  if (old < 0) old = 0;
  // The nibble the cursor's column shows; with a selection the digit goes
  // to the high nibble.
  bool to_high = HasSelection() || ((nibble_ == 0) != swap_nibbles_);
  // With 0x41 in place, the digit 7 gives 0x71 in the high nibble and 0x47 in the low one.
  auto with_digit = static_cast<std::uint8_t>(to_high ? ((old & 0x0F) | v << 4)
                                                      : ((old & 0xF0) | v));
  bool ok;
  // In insert mode the first digit inserts a byte and the second completes it by overwriting, so 4
  // and then 1 add the single byte 0x41 (without swapped nibbles), not two bytes.
  if (!insert_mode_ || (nibble_ == 1 && !HasSelection() && cursor_ < size_)) {
    ok = ChangeByte(cursor_, with_digit);
  } else {
    auto alone = static_cast<std::uint8_t>(to_high ? v << 4 : v);
    std::string byte(1, static_cast<char>(alone));
    if (HasSelection()) {
      std::int64_t start = sel_start_;
      ok = ReplaceSelection(byte);
      if (ok) cursor_ = start;
    } else {
      ok = InsertBuffer(byte, cursor_);
    }
    if (ok) {
      // The insert may have selected its byte. Left so, the next digit would count as typed over a
      // selection and replace the byte instead of filling its other nibble.
      nibble_ = 0;
      sel_start_ = sel_end_ = sel_anchor_ = -1;
    }
  }
  if (ok) CursorRight();
  return ok;
}

bool THexEditor::Backspace() {
  if (!insert_mode_ || read_only_view_) return false;
  if (HasSelection()) return DeleteSelection();
  if (cursor_ == 0) return false;
  std::int64_t pos = cursor_ - 1;
  if (!CanChange(UndoType::BytesRemoved, pos, 1, 0)) return false;
  if (!RemoveRange(pos, pos + 1)) return false;
  // RemoveRange only clamps the cursor, so the step back to the removed byte's place is made here.
  MoveCursor(pos, char_area_, 0, false);
  return true;
}

bool THexEditor::DeleteKey(bool ctrl) {
  if (read_only_view_) return false;
  // Outside insert mode plain Delete does nothing, and Ctrl is needed to remove bytes. A fixed
  // size is still refused later, by CanChange.
  if (ctrl || insert_mode_) return DeleteSelection();
  return false;
}

void THexEditor::ToggleInsertMode() {
  if (!allow_insert_mode_ || no_size_change_) return;
  insert_mode_ = !insert_mode_;
  // Marks are set while overwriting only, so both directions of the switch start without them.
  changed_.clear();
  // On leaving insert mode the cursor may stand behind the last byte, which overwriting does not
  // allow.
  ClampCursor();
  RequestStateChanged();
}

// ---------------------------------------------------------------- flags

void THexEditor::SetReadOnly(bool value) {
  // Just records the state: the editing methods do not look at it. What they refuse on is
  // read_only_view_.
  read_only_ = value;
  RequestStateChanged();
}

void THexEditor::SetAllowInsertMode(bool value) {
  // A fixed size wins over the request, as inserting would change the size.
  allow_insert_mode_ = value && !no_size_change_;
  if (!allow_insert_mode_ && insert_mode_) {
    insert_mode_ = false;
    ClampCursor();
  }
  RequestStateChanged();
}

void THexEditor::SetNoSizeChange(bool value) {
  no_size_change_ = value;
  // Turning the limit off again does not bring insert mode back; it has to be allowed anew with
  // SetAllowInsertMode.
  if (value) SetAllowInsertMode(false);
  RequestStateChanged();
}

void THexEditor::SetReadOnlyView(bool value) {
  read_only_view_ = value;
  RequestStateChanged();
}

void THexEditor::SetSwapNibbles(bool value) {
  // The data stays as it is. The flag decides the digit order of hex text and which nibble a typed
  // digit sets.
  swap_nibbles_ = value;
  RequestStateChanged();
}

void THexEditor::SetTranslation(TTranslationType value) {
  // Sets how typed and searched text is translated; the stored bytes change only through
  // ConvertRange.
  translation_ = value;
  RequestStateChanged();
}

bool THexEditor::SetMarker(int index, std::int64_t row) {
  if (index < 0 || index > 9) return Fail("SetMarker : Invalid marker index");
  // The row is stored unchecked, so -1 can be passed to clear a marker.
  markers_[static_cast<size_t>(index)] = row;
  RequestStateChanged();
  return true;
}

std::int64_t THexEditor::Marker(int index) const {
  return (index < 0 || index > 9) ? -1 : markers_[static_cast<size_t>(index)];
}

}  // namespace octrune
