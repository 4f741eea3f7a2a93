/*
 * Gives each test a freshly started engine, a temporary folder of its own and a recording host. A
 * test opens a document through the [e] macro, runs further macros, then compares the work cells,
 * the engine's globals and the host's records with what it expects. The engine state is global, so
 * set-up and tear-down must stay paired around every test.
 */
#pragma once
// A document of numbered lines shown on an 80 x 25 grid, with a host that
// sizes the motion by the current text window and records what the engine
// asks of the window (caret shapes, frame fits, sounds, titles).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/macro_quote.h"
#include "editor/session/engine_session.h"
#include "editor/core/host.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/text_windows.h"
#include "editor/shell/window_display.h"
#include "platform/folders.h"

// The records only grow during a test, so a test that counts events compares with an earlier size
// or clears the list first.
struct ScreenHost : EditorHost {
  struct Shape {
    int first, last, width, visible;
  };
  int window_text_rows() const override { return text_window_rows(); }
  int window_width() const override { return text_window_columns(); }
  void set_caret_shape(int first, int last, int width, int visible) override {
    shapes.push_back({first, last, width, visible});
  }
  void fit_frame_to_grid() override { ++fits; }
  void play_sound(std::string_view name) override { sounds.emplace_back(name); }
  void update_title() override { ++titles; }
  void message_box_ok(std::string_view text, std::string_view) override { boxes.emplace_back(text); }
  void paint_cell_rows(int first, int last) override { painted.emplace_back(first, last); }
  std::vector<Shape> shapes;
  std::vector<std::string> sounds;
  std::vector<std::pair<int, int>> painted;
  std::vector<std::string> boxes;
  int fits = 0, titles = 0;
};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test programs running side by side out of each
    // other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("screen_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    set_editor_host(&host);
    ASSERT_EQ(init_engine('E'), 0);
    init_cell_screen(80, 25);
  }
  void TearDown() override {
    // The engine shuts down while the host is still set; the pointer is cleared afterwards because
    // the host is a member that dies with the fixture.
    shutdown_engine();
    free_work_cells();
    set_editor_host(nullptr);
    std::filesystem::remove_all(dir_);
  }
  // Writes a file of the given lines and opens it.
  void open(const std::string& name, const std::vector<std::string>& lines) {
    {
      // Binary mode keeps the line ends exactly as written, and the inner block closes the file
      // before the macro reads it.
      std::ofstream out(dir_ / name, std::ios::binary);
      for (const std::string& l : lines) out << l << "\r\n";
    }
    run(("[e " + quote_macro_argument((dir_ / name).string()) + "]").c_str());
    // A failed assertion here leaves only this helper; the calling test runs on.
    ASSERT_EQ(error_number, 0);
    redraw_screen();
  }
  void open_numbered(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
    open("a.txt", lines);
  }
  int run(const char* macro) {
    // Cleared first, so that a later look at the error number concerns this macro alone.
    error_number = 0;
    return run_macro(macro);
  }
  // Characters and one attribute of the work cells.
  static std::string text(int row, int column, int n) {
    std::string s;
    // Each cell is two bytes, character then attribute, so a Big5 character spans two cells and n
    // counts bytes.
    for (int i = 0; i < n; ++i) s += static_cast<char>(cell_address(row, column + i)[0]);
    return s;
  }
  static int attribute(int row, int column) { return cell_address(row, column)[1]; }
  static std::vector<unsigned char> snapshot() {
    // The cells lie row after row in one block: on 80 columns the character at row 8, column 41 is
    // byte 2 * (8 * 80 + 41) = 1362.
    const unsigned char* at = cell_address(0, 0);
    return std::vector<unsigned char>(at, at + cell_screen.size_bytes);
  }
  ScreenHost host;
  std::filesystem::path dir_;
};
