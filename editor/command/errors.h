#pragma once
// The editor's one error slot. A failing routine stores a message number
// here; the interpreter shows that message after the key and clears it.

extern int error_number;

// Message numbers used so far. Each is an index into the message file.
enum MessageNumber : int {
  ERR_BAD_FILE_NAME = 25,        // a file name that cannot be used or opened
  ERR_CANNOT_WRITE_FILE = 29,    // a file cannot be opened or written for saving
  ERR_DOCUMENT_INCONSISTENT = 33,// the block list disagrees with the line count
  ERR_OUT_OF_MEMORY = 47,        // a record cannot be allocated
  ERR_LOAD_FAILED = 48,          // page memory at start-up, or a file that cannot be read
  ERR_SWAP_WRITE = 63,           // a page write to the swap file fell short
  ERR_ALL_FRAMES_LOCKED = 65,    // a frame is needed and every frame is locked
  ERR_SWAP_CREATE = 82,          // the swap file cannot be created
  ERR_SWAP_READ = 83,            // a seek or read of the swap file failed
  MSG_LOADING_FILE = 123,        // progress of a load
  MSG_SAVING_FILE = 166,         // progress of a save
};
