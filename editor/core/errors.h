#pragma once
// The editor's one error slot. A failing routine stores a message number
// here; the interpreter shows that message after the key and clears it.

extern int error_number;

// Message numbers used so far. Each is an index into the message file.
enum MessageNumber : int {
  ERR_MACRO_ARGUMENT_ASSIGNED = 8,  // %1=... : a macro argument cannot be assigned
  ERR_CONTINUE_OUTSIDE_LOOP = 11,
  ERR_DIVISION_BY_ZERO = 21,
  ERR_EXPRESSION_SYNTAX = 22,
  ERR_UNKNOWN_VARIABLE = 23,
  ERR_BAD_FILE_NAME = 25,        // a file name that cannot be used or opened
  ERR_CANNOT_WRITE_FILE = 29,    // a file cannot be opened or written for saving
  ERR_UPPER_CASE_NAME = 31,      // assignment to a system variable's name
  ERR_BAD_IF_CONDITION = 32,
  ERR_DOCUMENT_INCONSISTENT = 33,// the block list disagrees with the line count
  ERR_KEY_WITHOUT_MACRO = 34,    // completed by the key's name (the detail text)
  ERR_LINE_TOO_LONG = 39,        // a line would pass 4096 bytes
  ERR_OUT_OF_MEMORY = 47,        // a record cannot be allocated
  ERR_LOAD_FAILED = 48,          // page memory at start-up, or a file that cannot be read
  ERR_UNKNOWN_COMMAND = 50,
  ERR_DISK_FULL = 51,            // the drive has not the room a save needs
  ERR_NO_MATCHING_BRACKET = 60,
  ERR_BLOCKS_NOT_CLOSED = 61,    // a macro ends with open blocks, or [end] without a block
  ERR_NO_CLOSING_QUOTE = 62,
  ERR_SWAP_WRITE = 63,           // a page write to the swap file fell short
  ERR_ALL_FRAMES_LOCKED = 65,    // a frame is needed and every frame is locked
  ERR_BAD_REPEAT_COUNT = 75,
  ERR_BAD_COMMAND = 79,          // completed by the detail text
  ERR_ASSIGNMENT_SYNTAX = 80,    // no "=" or no value
  ERR_SWAP_CREATE = 82,          // the swap file cannot be created
  ERR_SWAP_READ = 83,            // a seek or read of the swap file failed
  ERR_TOO_MANY_BLOCKS = 84,      // more than 20 open blocks
  MSG_ESCAPE_PENDING = 115,
  MSG_LOADING_FILE = 123,        // progress of a load
  MSG_FILE_LOADED = 124,
  MSG_NEW_FILE = 132,
  MSG_SAVING_FILE = 166,         // progress of a save
  ERR_USER_BREAK = 186,
  ERR_CANCELLED = 187,
  ERR_FIRST_LINE = 188,          // the cursor is on the first line
  ERR_LAST_LINE = 189,           // the cursor is on the last line
  ERR_LEFT_EDGE = 191,
  ERR_COLUMN_LIMIT = 192,
  ERR_NOT_FOUND_BELOW = 198,     // completed by the text looked for (the detail text), if any
  // A keyword whose command is not built into this program yet.
  ERR_NOT_AVAILABLE = 240,
  ERR_NOT_A_PLAIN_FILE = 257,    // a save onto a device, FIFO or socket
  ERR_SAVE_INCOMPLETE = 258,     // a save in place failed partway: the file may be cut
  // The file changed on disk after it was read: it is not written over.
  ERR_CHANGED_ON_DISK = 260,
  // Saves the system refused, by its reason.
  ERR_SAVE_NOT_PERMITTED = 270,  // an immutable or append-only file (EPERM)
  ERR_READ_ONLY_FILE_SYSTEM = 271,
  ERR_SAVE_FOLDER_MISSING = 272, // the folder to save into (a link's target's) is not there
  // A file written in place whose backup copy could not be made.
  ERR_NO_BACKUP_FOR_IN_PLACE = 273,
  // Pasted text with characters that have no Big5 code: nothing was pasted;
  // completed by the characters (the detail text).
  ERR_PASTE_WITHOUT_BIG5 = 264,
  ERR_FILE_SIZE_LIMIT = 275,     // the file would pass the file-size limit (EFBIG)
  MSG_OLD_TEXT_KEPT_IN = 276,    // followed by where a save in place left the old text
  ERR_SAVE_UNDER_WAY = 277,      // another save of the file (of this user's programs) holds it now
  ERR_BACKUP_PAST_SIZE_LIMIT = 278,  // a save in place whose backup would pass the file-size limit
  ERR_UNDO_NOT_KEPT = 290,       // [undo] of a change larger than the undo journal held
};
