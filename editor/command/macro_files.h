#pragma once
// Macro files (.PRO): loaded through the definition reader and kept in a
// cache keyed by path and modification time. [m file] loads or reloads
// one, [unload file] removes it and every definition it made.
#include <cstddef>
#include <string>
#include <vector>

// The largest macro file read: a larger one is refused (error 28) rather
// than held whole in memory.
constexpr std::size_t MACRO_FILE_LIMIT = 64u << 20;
// Why the last macro file that could not be read was refused, without its
// name ("not a regular file (device, pipe or socket)", "larger than N
// bytes", the system's reason); empty after one that was read.
extern std::string macro_file_refusal;

// The definition reader run over a macro file's text: 0, or -1.
using DefinitionLoader = int (*)(const char* text, int length);
// The definition reader by default; tests may put in their own. Null:
// [m] fails with error 240.
extern DefinitionLoader definition_loader;

// [m], [M], [macro] and [unload]. Start-up passes the profile path as text
// with a negative length (profile mode: no autoexec).
int cmd_m(const char* text, int length);
// Loads the profile macro file (profile mode).
int load_profile(const std::string& path);
// Loads the profile the user did not name: the one of that name in the
// settings folder, else the one beside the program; never one in the
// current folder. -1 (error 26) when neither folder has one.
int load_default_profile(const std::string& name);
// Loads a macro file as [m file] does (its autoexec runs).
int load_macro_file(const std::string& path);
int macro_file_count();
// The paths of the loaded macro files, in load order.
std::vector<std::string> macro_file_paths();
// "path,  line N\n" for a place in a macro file being read, or in a macro
// being run whose text stands in a loaded macro file; empty otherwise.
std::string macro_file_place(const char* at);
// How often a cached file was read from disk (cache tests).
extern int macro_file_reads;
void free_macro_files();
