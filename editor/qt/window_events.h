#pragma once
// What the windows hand to the engine: keys, the mouse wheel, the scroll
// bar, timers, dropped files, the close, menu choices. The front end above
// them receives it; the frame window is made with the receiver and lends it
// to the edit window, the menus and the host, so none of them is without
// one and none of them reaches up to the front end itself.
#include <string>
#include <vector>

class QKeyEvent;
class QString;
struct MenuNode;

class WindowEvents {
 public:
  // A key pressed or released in the edit window, composed text, a turn
  // of the wheel, a scroll-bar action at a position, a window timer's tick.
  virtual void key(const QKeyEvent& event, bool press) = 0;
  virtual void text(const QString& text) = 0;
  virtual void wheel(int turn) = 0;
  virtual void scroll(int code, int position) = 0;
  virtual void timer(int id) = 0;
  // The edit window took the focus (from another program, or not), took
  // a mouse click, or painted.
  virtual void focus_in(bool from_outside) = 0;
  virtual void after_input() = 0;
  virtual void painted() = 0;
  // The frame's first restore from maximised; files dropped on the frame
  // (names as the system gives them); the frame's close (true: it may go).
  virtual void first_restore() = 0;
  virtual void drop(const std::vector<std::string>& names) = 0;
  virtual bool close_requested() = 0;
  // True while the windows take their events in the middle of a command;
  // layout_waits: in the middle of a command's own work, where the screen
  // must keep its size until the work is done.
  virtual bool mid_command() const = 0;
  virtual bool layout_waits() const = 0;
  // A menu item or toolbar button chosen (a check button gives its new
  // pressed state, else -1), a button of the menu bar clicked, a menu of
  // the bar about to drop down (false: it shows as it is).
  virtual void command(int id, int pressed) = 0;
  virtual void frame_button(int button) = 0;
  virtual bool menu_drop_down(const MenuNode* menu) = 0;
  // What the host asks of the front end: show the frame the first time,
  // let the windows take their events in the middle of a command (between
  // two of its commands, or inside one's work).
  virtual void show_frame() = 0;
  // A question, a dialog or a menu is about to be shown: the screen first
  // shows the document as it now is.
  virtual void before_asking() = 0;
  virtual void pump_mid_command(bool with_input, int milliseconds, bool between_commands) = 0;

 protected:
  ~WindowEvents() = default;
};
