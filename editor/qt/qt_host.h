#pragma once
// The engine's host over the Qt windows.
#include "editor/host/host.h"

class FrameWindow;

class QtHost : public EditorHost {
 public:
  explicit QtHost(FrameWindow* frame) : frame_(frame) {}
  int window_text_rows() const override;
  int window_width() const override;
  void paint_cell_rows(int first, int last) override;
  void set_caret(int row, int column) override;
  void update_title() override;
  void show_message_line(std::string_view text) override;
  bool ask_yes_no(std::string_view text, std::string_view caption) override;
  void message_box_ok(std::string_view text, std::string_view caption) override;
  void end_editor(int code) override;
  bool frame_rectangle(int& left, int& top, int& right, int& bottom, bool& maximised, int& screen_width,
                       int& screen_height) const override;

 private:
  FrameWindow* frame_;
};
