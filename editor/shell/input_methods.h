#pragma once
// Keyboard layouts and input modes. Chinese text arrives as composed text
// from the desktop's input method (fcitx5 or ibus) through the window's
// input-method events; this model keeps the editor's side: the list of
// layouts and input methods in the system's order, which one is active,
// whether it converts to Chinese (native mode) and in full shape, the
// stack of [push input], and the default input method of the main INI.
// A backend does the switching: the input-method framework where the
// front end found one it can drive, else the desktop model below, which
// only follows what the composed text shows.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct InputLayout {
  std::string id;            // the backend's name for it ("00000409": the US layout)
  std::string description;   // Big5; the US layout's is "英數"; empty: not listed
  bool english = false;
  std::int32_t handle = 0;   // what DefaultIMM stores for it
};

constexpr std::int32_t ENGLISH_LAYOUT_HANDLE = 0x04090409;
extern const char* const ENGLISH_LAYOUT_ID;  // "00000409"

class InputMethodBackend {
 public:
  virtual ~InputMethodBackend() = default;
  // The layouts and input methods in the system's order.
  virtual std::vector<InputLayout> layouts() = 0;
  virtual std::string active_layout() = 0;
  // False when the layout cannot be made active.
  virtual bool activate(const std::string& id) = 0;
  virtual bool native_mode() = 0;
  virtual void set_native_mode(bool on) = 0;
  virtual bool has_input_context() = 0;
  virtual bool full_shape() { return false; }
  virtual void set_full_shape(bool) {}
  // True when the editor can switch the desktop's input methods itself.
  virtual bool can_switch() const = 0;
};

// Without a framework the editor can drive: the US layout, and the
// desktop's input method once composed text has shown there is one; the
// mode follows the composed text.
class DesktopInputMethod : public InputMethodBackend {
 public:
  std::vector<InputLayout> layouts() override;
  std::string active_layout() override;
  bool activate(const std::string& id) override;
  bool native_mode() override { return native_; }
  void set_native_mode(bool on) override { native_ = on && seen_; }
  bool has_input_context() override { return seen_; }
  bool full_shape() override { return full_; }
  void set_full_shape(bool on) override { full_ = on; }
  bool can_switch() const override { return false; }
  // Composed text came from the desktop's input method.
  void note_composed_text(bool chinese);

 private:
  bool seen_ = false;
  bool native_ = false;
  bool full_ = false;
};

// The backend in use (a DesktopInputMethod until another is installed).
InputMethodBackend& input_backend();
void set_input_backend(std::unique_ptr<InputMethodBackend> backend);
// The front end saw composed text (preedit or commit) of the input method:
// Chinese text means an input method is there and converting.
void note_composed_input(bool chinese);

// The input state word: 0 for the US layout; otherwise 0x8000 with an
// input context, 0x80 in native mode, 0x40 in full shape.
std::uint16_t get_input_state();
int is_english_input();
int chinese_input_active();
int fullshape_input_active();
// 1 when native input was on (the English layout is then made active).
int leave_chinese_input();
void enter_chinese_input();
// Chinese input off (false) or on (true); whether it was on. The prompts
// switch it off while they ask (chinese_input_hook of prompts.h).
bool switch_chinese_input(bool on);
void switch_input_language(char letter);
void load_english_layout();
void activate_default_imm();
void activate_saved_layout(int back);
void set_fullshape_input(int flag);
void restore_saved_layout_fullshape();
void set_english_layout_fullshape();
// The input mode's field on the status line, after the file name:
// 【中文：, 【英數： or 【英數！ (no input context), then %@AsciiTYPE or the
// shape. direct: also at once into the display cells.
void draw_input_mode_status(int direct);
// The cell the composition window goes to: the row below the cursor.
void composition_window_cell(int& row, int& column);

// The layouts as [getimm] lists them (the unlisted ones left out).
std::vector<InputLayout> listed_layouts();
// Writes the list file; -1 (error saying why) when it cannot be written.
// The number of lines.
int write_input_method_list(const std::string& path, std::string* error = nullptr);

constexpr int INPUT_STACK_SLOTS = 10;
struct InputStack {
  std::string saved[INPUT_STACK_SLOTS];
  int count = 0;
};
extern InputStack input_stack;
void reset_input_stack();

// Engine start: the desktop backend, an empty stack, %InputChinese and
// %InputFull, the INPUT option and the command line's hooks.
void install_input_methods();
