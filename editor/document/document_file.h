#pragma once
// Reading a file into a document's lines and writing them back.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "editor/document/document.h"
#include "platform/file_stamp.h"
#include "platform/held_folder.h"

// The set options and per-load settings that reading and writing follow,
// with their initial values. The options table fills them in.
struct FileOptions {
  bool tab_expand = true;    // TABEXPAND: a TAB read becomes blanks
  int load_tab_width = 8;    // tab stops of a load ("/TAB=n")
  int wrap_width = 0;        // lines of a load are cut at this width; 0 = none
  bool ignore_eof = false;   // IGNOREEOF: a ^Z byte is ordinary
  int fix_length = 0;        // FIXLEN: fixed record length of a save; 0 = off
  bool save_without_cr = false;  // SAVEWITHOUTCR
  bool force_cr = false;     // the save option CR: CR LF even for a file read with LF alone
  int blank_compress = 0;    // BLANKCOMPRESS: 0 off, 1 on, 2 "NULL" (trailing blanks kept)
};
extern FileOptions file_options;

// Reads doc.file into the (empty) document. 0, or -1 with the lines read so
// far kept.
int load_document_file(Document& doc);
// Reads a block's lines again from the private copy it was loaded from
// into page; -1 when they cannot be read or no longer fill it as they did.
int reread_block_page(const LineBlock& block, unsigned char* page);
// Turns a block of the Big5 bytes a save writes (whole lines; first for the
// file's first block) into the bytes of the document's file (its own
// encoding); false, with error_number set, when it cannot.
using SaveEncoder = bool (*)(const Document& doc, std::string& bytes, bool first);

// Writes every line of doc to an open stream, a page at a time, through the
// encoder when one is given. 0, or -1 when a page cannot be had, the
// encoder fails (its error kept) or the stream reports a write error.
int write_document_file(Document& doc, std::FILE* stream, SaveEncoder encode = nullptr);
// The error of a write the system refused, by its reason (errno): 51 for
// no space (or quota), 270 for an operation not permitted, 271 for a
// read-only file system, 275 for the file-size limit, else 29.
int save_error_of(int err);
// The system's reason (errno) for the last save that failed, as
// save_error_of took it; 0 when the failure had none.
extern int save_failure_errno;
// Length in bytes of an open stream's file, -1 when unknown.
std::int64_t file_size_of_stream(std::FILE* stream);

// Reads a file's text, already in memory, into an empty document as
// read_document_file does.
int read_document_text(Document& doc, const std::string& bytes);

// Opens, reads and closes a file into an empty document and makes its first
// line current. A missing or empty file gives one empty line. -1 with
// error 25 (the name cannot be opened) or 48 (the file cannot be read).
int read_document_file(Document& doc, const std::filesystem::path& path);


// The file a save by rename is about to replace, and the new text beside it.
struct ReplacedFile {
  const platform::HeldFolder& folder;  // the file's folder, held
  const std::string& name;             // the file's name in it
  const std::string& temp;             // the new text's name in it
  const struct stat& old;              // the file the save was checked against
  const struct stat& fresh;            // the new text's file
};

// What a save was checked against before it writes, and what it left.
struct SaveGuard {
  // The file the name led to when the save was checked (and locked against
  // other saves): exists false when there was none. A save that finds
  // another file there now is refused (260); with none, a file another
  // program made there meanwhile is never replaced (260).
  platform::FileStamp checked;
  // Backs up the file about to be written over, called once the new text
  // is ready to go in, so that a save refused or failed before then makes
  // none: 1 made, 0 none due, -1 due and not made. A save in place, which
  // has no old file to fall back on, is refused when it fails (273); with
  // none due it goes on with the old text kept in the state folder's
  // "saving" (editor/document/kept_old_text.h) until the new text is whole.
  // Empty: no backups.
  std::function<int()> backup;
  // Takes backup's place in a save that replaces the file by rename, once
  // the new text (temp, a name beside the file) is written and flushed:
  // backs up the old file and may put the new text in its place itself,
  // making the old file the backup instead of a copy of it. 1 when the new
  // text is in the file's place; 0 when it is not and temp still holds it
  // (a backup due was copied, or could not be made): the save renames it;
  // -1 when the new text is lost on the way (errno says why): the save
  // fails, the file as it was. Empty: backup is called instead.
  std::function<int(const ReplacedFile&)> replace_keeping_old;
  // The file as the save left it (its stamp taken from the file written).
  platform::FileStamp written;
};

// Writes the document to a temporary file beside path and renames it over
// path (or has the guard's replace_keeping_old put it in place), so that a
// failed save leaves the old file as it was. The temporary
// file gets the old one's group, mode, access list and extended
// attributes first. A file that a rename would not keep the same (more
// than one name, another owner, a folder closed to this user, a group,
// access list or attribute that cannot be given to a new file) is written
// in place instead, after the text was checked and the disk space taken,
// with the old text kept aside while the new one goes in: a failure
// partway through writes the old text back and is refused for its reason;
// only when even that fails is it error 258, and a box names where the
// old text is. A new text the file-size limit (ulimit -f) cannot take is
// refused before the file is touched (275). A symbolic link stays and the
// file it points at is written, made when it is not there yet (272 when
// its folder is missing). A device, FIFO or socket is refused (error 257)
// and stays. With an encoder the bytes pass through it block by block on
// their way. -1 with the pool's error, the encoder's, 29, 51 (no space),
// 257, 258, 260, 270 (not permitted: an immutable or append-only file),
// 271 (a read-only file system), 272, 273 or 275 (the file-size limit).
int save_document_file(Document& doc, const std::filesystem::path& path, SaveEncoder encode = nullptr,
                       SaveGuard* guard = nullptr);
