#pragma once
// Message numbers of the file commands (texts in the message file).
enum FileMessage : int {
  ERR_COPY_FAILED = 12,
  ERR_NAME_ALREADY_OPEN = 24,
  ERR_EXISTING_FILE_UNREADABLE = 27,
  ERR_NO_MARK = 46,
  ERR_MOVE_FAILED = 49,
  ERR_RENAME_DENIED = 72,
  ERR_RENAME_NO_FILE = 73,
  ERR_RENAME_OTHER_DRIVE = 74,
  ERR_WORK_NAME_TARGET = 76,
  MSG_INSERT_FILE_PROMPT = 92,
  MSG_SAVE_TABLE_QUESTION = 95,
  MSG_QUIT_MODIFIED_QUESTION = 96,
  MSG_FILE_COPIED = 103,
  MSG_FILE_MOVED = 131,
  MSG_FILE_RENAMED = 160,
  MSG_FILE_SAVED = 165,
  // The question before the editor ends with a modified document, and the
  // labels of its three answers.
  MSG_SAVE_BEFORE_END_QUESTION = 241,
  MSG_SAVE_ANSWER = 242,
  MSG_DISCARD_ANSWER = 243,
  MSG_CANCEL_ANSWER = 244,
  // A modified document was kept because nobody could be asked about it.
  ERR_NOBODY_TO_ANSWER = 245,
  // A document without a file name (NONAME) got none.
  ERR_NO_FILE_NAME_GIVEN = 246,
  MSG_NO_RECENT_FILES = 256,
  // A save over a file another program changed after it was read: the
  // question (the error when it is not written, 260, is the engine's).
  MSG_CHANGED_ON_DISK_QUESTION = 259,
  // [insert] of a file that is not text, or that holds a character without
  // a Big5 code: nothing was inserted. The box that names the file and the
  // line, and the errors.
  ERR_INSERT_NOT_TEXT = 301,
  MSG_INSERT_NOT_BIG5_LINE = 302,
  ERR_INSERT_NOT_BIG5 = 303,
  // What [insert] changed while it read the file as [e] reads it: a line
  // cut at the line limit (by its bytes, or by a TAB's blanks), a TAB left
  // out whose blanks would pass the limit, NUL bytes
  // and what followed a ^Z left out; a UTF-8 or GB file converted.
  MSG_INSERT_LONG_LINE = 304,
  MSG_INSERT_TAB_LINE = 305,
  MSG_INSERT_DROPPED_BYTES = 306,
  MSG_INSERTED_CONVERTED = 307,
  MSG_INSERT_TAB_DROPPED = 331,
};
