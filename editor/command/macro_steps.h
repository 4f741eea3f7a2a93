#pragma once
// A macro text taken apart once into the steps a walk meets: quoted texts,
// bracket commands with their compiled forms, locate shorthands, comments
// and bytes passed over. A loop's body is walked again from its steps
// without reading the text anew, and a user macro keeps its steps until it
// is defined again.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "editor/command/compiled_commands.h"
#include "editor/command/macro_place.h"
#include "editor/core/system_variables.h"

// The locate shorthands keep a Big5 character whole only in Chinese.
inline bool language_is_chinese() {
  const std::string& language = command_results.language;
  return language.size() == 1 && language[0] == 'C';
}

struct MacroStep {
  enum class Kind : std::uint8_t { Pass, Quoted, Shorthand, Command, NoClosingQuote, NoMatchingBracket };
  Kind kind = Kind::Pass;
  std::int32_t at = 0;      // where the step begins in the text
  std::int32_t length = 0;  // bytes to the next step
  // Quoted: the quoted text's length; Command: the command's (between
  // its brackets).
  std::int32_t inner = 0;
  std::unique_ptr<CompiledCommand> compiled;  // a command's compiled form, or null
  const MacroStep* next = nullptr;  // the step after it, once read
  // An [end] that closed a loop: the restart it went back to last and the
  // step found there, so the next pass goes back without a search.
  mutable const char* back_restart = nullptr;
  mutable const MacroStep* back_step = nullptr;
};

// The step at p (before end, not a NUL), read as the walk reads the text;
// with compile, a command gets its compiled form.
void read_macro_step(const char* p, const char* end, bool compile, MacroStep& out);

class MacroSteps {
 public:
  // Steps of a text that outlives them.
  MacroSteps(const char* text, int length);
  // Steps of a copy of their own (a user macro's, which a definition may
  // replace while it runs).
  explicit MacroSteps(std::string text);
  MacroSteps(const MacroSteps&) = delete;
  MacroSteps& operator=(const MacroSteps&) = delete;

  const char* text() const { return text_; }
  int length() const { return length_; }
  // The step beginning at offset, read the first time a walk comes there;
  // `after` is the step the walk came from (or null). Null when the steps
  // read before no longer hold (the locate shorthands are read by the
  // language, which changed): the walk then reads the step itself.
  const MacroStep* step_at(std::int32_t offset, const MacroStep* after) {
    if (after && after->next && after->next->at == offset && language_holds()) return after->next;
    return find_step(offset);
  }
  // Reads the steps from the start up to offset (a walk that got its steps
  // part way passed over them).
  void read_up_to(std::int32_t offset);
  // The steps read so far hold for the language now set.
  bool language_holds() const { return chinese_ == language_is_chinese(); }
  // Where the definition the text came from stands.
  MacroPlace place;

 private:
  std::string owned_;
  const char* text_;
  int length_;
  bool chinese_;
  std::deque<MacroStep> steps_;  // in the order of the text; a deque keeps them in place as it grows
  // The next step's offset; -1 after a step that ends the walk.
  std::int32_t frontier_ = 0;
  // The step find_step found last: a loop goes back to the same one on
  // every pass.
  const MacroStep* found_ = nullptr;

  const MacroStep* find_step(std::int32_t offset);
  MacroStep& read_next();
};
