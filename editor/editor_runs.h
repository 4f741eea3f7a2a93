#pragma once
// What both editor programs do with a command line: the window-less
// program (batch and headless runs, no Qt) and the windowed program it
// hands every other run to. Each passes its own way to open the window.
#include <filesystem>

using WindowRun = int (*)(int argc, char** argv);

// Chooses the edition from program_path (the path the user started),
// answers --help and bad switches, runs --headless and /B runs here, and
// gives any other run to window_run. The exit status.
int run_editor_program(int argc, char** argv, const std::filesystem::path& program_path, WindowRun window_run);

// The variable through which the window-less program tells the windowed
// one the path it was started by (the edition follows that name).
inline constexpr char kStartedAsVariable[] = "SCRIVANE_STARTED_AS";
