#pragma once
// THexEditor: the data side of the hex editor. It never touches the file
// being edited: all reads and writes go to a private working copy, read
// through a 64 KB window, so files of any size (also beyond 2 GiB and beyond
// memory) are edited without being loaded. Every change passes one
// permission gate that also records its undo step.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/backup.h"
#include "core/translation.h"
#include "core/undo_journal.h"
#include "platform/file_stamp.h"

namespace octrune {

class THexEditor {
 public:
  static constexpr std::int64_t kWindowSize = 65536;

  // The working copy is made in temp_folder (the private, user-only temp
  // folder of the suite), see working_copies.h.
  explicit THexEditor(const std::filesystem::path& temp_folder);
  ~THexEditor();
  THexEditor(const THexEditor&) = delete;
  THexEditor& operator=(const THexEditor&) = delete;

  // False when the working copy could not be made (LastError says why).
  bool Valid() const { return work_fd_ >= 0; }
  const std::string& LastError() const { return error_; }
  const std::filesystem::path& WorkingCopyName() const { return work_path_; }

  // ---- Files
  // A name that is missing, unreadable or not a regular file leaves
  // everything unchanged and returns false.
  bool LoadFromFile(const std::filesystem::path& name);
  bool SaveToFile(const std::filesystem::path& name);
  void NewBuffer(const std::string& name);
  // The whole data as one line of hex text, streamed into name.
  bool SaveAsHexText(const std::filesystem::path& name);
  const std::string& FileName() const { return file_name_; }
  // Whether the file of FileName() is no longer the one loaded or last
  // saved here (another program or instance wrote, replaced or removed it):
  // a save over it would lose what that program wrote.
  bool FileChangedOnDisk() const;

  // ---- Data
  std::int64_t DataSize() const { return size_; }
  // The byte at pos through the read window; -1 outside the data.
  int GetByte(std::int64_t pos);
  // length bytes from pos, clipped to the data; empty when pos is outside.
  std::optional<std::string> BufferFromFile(std::int64_t pos, std::int64_t length);

  // ---- Editing (each returns whether the change was made)
  bool ChangeByte(std::int64_t pos, std::uint8_t value);
  bool InsertBuffer(const std::string& bytes, std::int64_t pos);
  bool AppendBuffer(const std::string& bytes);
  bool ReplaceSelection(std::string bytes);
  bool DeleteSelection();
  bool InsertNibble(std::int64_t pos, bool high);
  bool DeleteNibble(std::int64_t pos, bool high);
  bool ConvertRange(std::int64_t from, std::int64_t to, TTranslationType target,
                    TTranslationType source);
  bool SetAsText(const std::string& text);
  bool SetAsHex(const std::string& text);
  std::string GetAsHex();
  bool Undo();

  // ---- Search: the first match in [first, last] (both inclusive), or -1.
  std::int64_t FindData(std::string pattern, bool translate, bool ignore_case,
                        std::int64_t last, std::int64_t first);

  // ---- Cursor and selection
  std::int64_t CursorPosition() const { return cursor_; }
  bool InCharArea() const { return char_area_; }
  int Nibble() const { return nibble_; }
  // The highest position the cursor may take: the last byte, or in insert
  // mode the append position just after it.
  std::int64_t MaxCursor() const;
  // Moves the cursor (clamped to the data); extend: while selecting, the
  // selection grows from the anchor to the new byte, otherwise it is cleared.
  void MoveCursor(std::int64_t pos, bool char_area, int nibble, bool extend);
  void StartSelecting();
  void StopSelecting() { selecting_ = false; }
  bool Selecting() const { return selecting_; }
  bool HasSelection() const { return sel_start_ >= 0; }
  std::int64_t SelStart() const { return sel_start_; }
  std::int64_t SelEnd() const { return sel_end_; }
  std::int64_t SelAnchor() const { return sel_anchor_; }
  void ClearSelection();
  void SelectAll();
  bool SetSelStart(std::int64_t pos);
  bool SetSelEnd(std::int64_t pos);
  bool GotoPosition(std::int64_t value, int mode, bool strict);

  // ---- Typing and keys that change data
  bool TypeChar(std::uint8_t ansi, bool alt_code);
  bool TypeHexDigit(char digit);
  bool Backspace();
  bool DeleteKey(bool ctrl);
  void ToggleInsertMode();

  // ---- Flags and properties
  bool Modified() const { return modified_; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);
  bool InsertMode() const { return insert_mode_; }
  bool AllowInsertMode() const { return allow_insert_mode_; }
  void SetAllowInsertMode(bool value);
  bool NoSizeChange() const { return no_size_change_; }
  void SetNoSizeChange(bool value);
  bool ReadOnlyView() const { return read_only_view_; }
  void SetReadOnlyView(bool value);
  bool SwapNibbles() const { return swap_nibbles_; }
  void SetSwapNibbles(bool value);
  TTranslationType Translation() const { return translation_; }
  void SetTranslation(TTranslationType value);
  bool CreateBackup() const { return create_backup_; }
  void SetCreateBackup(bool value) { create_backup_ = value; }
  const std::string& BackupExtension() const { return backup_extension_; }
  void SetBackupExtension(const std::string& value) { backup_extension_ = value; }
  // The backup the last successful save made (no name when it made none).
  const BackupMade& LastBackup() const { return last_backup_; }

  bool ByteChanged(std::int64_t pos) const;
  bool SetMarker(int index, std::int64_t row);
  std::int64_t Marker(int index) const;

  bool CanUndo() const { return !journal_.Empty(); }
  std::string UndoDescription() const { return journal_.Description(); }
  // The kind of step Undo takes back; nothing when there is none.
  std::optional<UndoType> LastUndoType() const {
    return journal_.Empty() ? std::nullopt : std::optional<UndoType>(journal_.Back().type);
  }
  int UndoCount() const { return journal_.Count(); }

  // Raised (through the host's queue, see the grid) after any change of
  // position, selection, size, mode or undo state.
  std::function<void()> OnStateChanged;

 private:
  bool CanChange(UndoType type, std::int64_t pos, std::int64_t removed, std::int64_t inserted,
                 bool high = true);
  void RequestStateChanged();
  void InvalidateWindow() { window_start_ = -1; }
  bool LoadWindow(std::int64_t pos);
  void CutChangedMarks(std::int64_t pos);
  void ResetState();
  void ClampCursor();
  void CursorRight();

  // Structural primitives on the working copy.
  bool RemoveRange(std::int64_t from, std::int64_t to);
  bool OpenGap(std::int64_t pos, std::int64_t count);
  bool InsertAt(std::int64_t pos, const std::string& bytes);
  bool InsertFromFd(std::int64_t pos, int fd, std::int64_t offset, std::int64_t count);
  bool SetSize(std::int64_t size);
  bool ShiftNibbles(std::int64_t pos, bool high, bool insert);
  bool ConvertBytes(std::int64_t from, std::int64_t count, TTranslationType to_ansi_from,
                    TTranslationType from_ansi_to);
  bool Fail(std::string message);

  std::filesystem::path temp_folder_;
  std::filesystem::path work_path_;
  int work_fd_ = -1;
  int work_slot_ = -1;  // of the signal handlers' list (working_copies.h)
  std::int64_t size_ = 0;
  std::string file_name_ = "Untitled";
  platform::FileStamp file_stamp_;  // of file_name_ when loaded or saved
  std::string error_;

  std::vector<std::uint8_t> window_;
  std::int64_t window_start_ = -1;
  std::int64_t window_length_ = 0;

  bool modified_ = false;
  bool read_only_ = true;
  bool insert_mode_ = false;
  bool allow_insert_mode_ = false;
  bool no_size_change_ = false;
  bool read_only_view_ = false;
  bool swap_nibbles_ = false;
  bool create_backup_ = true;
  std::string backup_extension_ = ".bak";
  BackupMade last_backup_;
  TTranslationType translation_ = ttAnsi;

  std::int64_t cursor_ = 0;
  bool char_area_ = false;
  int nibble_ = 0;
  std::int64_t sel_start_ = -1, sel_end_ = -1, sel_anchor_ = -1;
  bool selecting_ = false;

  std::set<std::int64_t> changed_;  // sparse: only overwritten bytes
  std::array<std::int64_t, 10> markers_;
  UndoJournal journal_;
};

}  // namespace octrune
