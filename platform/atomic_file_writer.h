#pragma once
// A file written piece by piece that replaces its target only when it is
// complete: the bytes go to a temporary file in the same folder, which
// commit() flushes and renames over the target. A writer dropped without a
// commit removes its temporary file and leaves the target as it was, so a
// long export can stream its output without ever holding all of it; so
// does a signal that ends the program meanwhile (stopping_signals.h), and
// what killed writes of the same name left is removed before the
// temporary is made, so that a full disk gets its room back. A
// target that exists must be a plain file this user may write: a device,
// FIFO or socket, and a write-protected file, are refused rather than
// replaced.
//
// The target is reached by the walk of held_folder.h (a link is written
// through only where trust lets it) and everything after is done through
// the folder's descriptor: the temporary file is made there, 0600 from its
// first byte until its mode is set, and renamed over the name there, so
// that a folder or link swapped in on the way after the check changes
// nothing.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/held_folder.h"

namespace platform {

class AtomicFileWriter {
 public:
  // Makes the temporary file; ok() tells whether that worked.
  explicit AtomicFileWriter(const std::filesystem::path& target, FileAccess access = FileAccess::User,
                            LinkTrust trust = LinkTrust::Kernel);
  // A name in a folder held open (a folder of the program's own): a link
  // there is followed only under trust.
  AtomicFileWriter(const HeldFolder& folder, const std::filesystem::path& name, FileAccess access = FileAccess::User,
                   LinkTrust trust = LinkTrust::Own);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False once any step failed; error() then says why.
  bool ok() const { return fd_ >= 0 && error_.empty(); }
  const std::string& error() const { return error_; }

  // Takes from the new file every permission bit that allowed lacks: a
  // copy of a private file is never more open than its source.
  bool narrow_mode(mode_t allowed);
  bool write(std::string_view bytes);
  // Appends the rest of an open file: the kernel copies it
  // (copy_file_range), or, where it cannot, reads and writes it in blocks,
  // so that no more than a block of it is ever in memory.
  bool copy_from(int source_fd);
  // Flushes the file and puts it in place of the target; false (and the
  // target untouched) when any step fails.
  bool commit();
  // Drops what was written; the target stays as it was.
  void abandon();
  // For an output made for the user (a PDF, an export): refuses a target
  // that is another user's file, or a second name of a file, in a folder
  // others may write (others_file.h), whose owner would get the output;
  // false then, error naming the file and its owner, and nothing written.
  bool refuse_others_file();
  // The temporary file, for a writer that must name it (a printer that
  // opens its output by name): a name through its descriptor, so that it
  // is this very file; what is written there is committed as ours.
  const std::string& temp_name() const { return by_descriptor_; }
  // The temporary file's descriptor, for a writer that writes it through
  // calls of its own (several threads' writev); commit() closes it.
  int fd() const { return fd_; }
  // The file written, as reached (links followed), for messages.
  const std::filesystem::path& target() const { return target_; }

 private:
  void open(FileAccess access);
  bool fail(const std::string& what, int err);
  void forget_temp();

  ReachedName reached_;
  std::filesystem::path target_;
  std::string temp_;  // its name in the folder
  std::string by_descriptor_;
  int fd_ = -1;
  int signal_slot_ = -1;  // the temporary's, removed by a signal that ends the program
  mode_t mode_ = 0;
  std::string error_;
};

}  // namespace platform
