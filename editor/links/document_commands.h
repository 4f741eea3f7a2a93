#pragma once
// The document commands besides [e]: [prev file], [last edit], [n],
// [insert], [exist]; result documents rebuilt by open_fresh_document;
// per-extension open macros; the changed-on-disk check and dropped files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Document;

extern std::int32_t exist_flag;       // %Exist
extern std::int32_t path_exist_flag;  // %PathExist
extern std::int32_t in_memory_flag;   // %InMemory
// Binds %Exist, %PathExist and %InMemory.
void register_document_file_variables();

int cmd_prev_file(const char* text, int length);
int cmd_last_edit(const char* text, int length);
int cmd_n(const char* text, int length);
int cmd_insert(const char* text, int length);
int cmd_exist(const char* text, int length);

// Discards an open document of that name without asking and opens the name
// again (a work name gives one empty line).
Document* open_fresh_document(std::string_view name);
// Reads a file and inserts its lines after the current line; -1 with
// error 25 when it cannot be opened.
int insert_file_into_document(std::string_view name);

// The changed-on-disk check (the frame window calls it when it gets the
// focus back): each document whose file is newer than when it was read or
// saved is offered once for reloading. Returns the number reloaded.
int check_files_changed_on_disk();
// Opens each dropped file as [e "name"] does.
void open_dropped_files(const std::vector<std::string>& names);
