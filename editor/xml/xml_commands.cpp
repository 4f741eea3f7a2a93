/*
 * Runs the editor's xml macro commands. Each handler takes its words or the rest of the command
 * from the interpreter, calls the engine or edit functions, and turns the outcome into a return
 * value, an error number or, for typed commands, a box. The handlers share xml_engine: locating or
 * moving sets the current element that insert, replace and copy then work on, so those need a
 * successful locate first. A loop lives in two places, a frame on the block stack and a record in
 * xml_engine.loops that the frame points to.
 */
#include "editor/xml/xml_commands.h"

#include <optional>
#include <string>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/command/variables.h"
#include "editor/core/host.h"
#include "editor/xml/big5_text.h"
#include "editor/xml/xml_edit.h"
#include "editor/xml/xml_engine.h"
#include "editor/xml/xml_path.h"
#include "platform/paths.h"

namespace {

// Only a command the user typed and ended with Enter shows what happened.
bool typed() { return command_from_keyboard; }

void report(int code) {
  if (code != 0 && typed())
    editor_host().message_box_ok(xml_error_text(code, xml_engine.error_detail), "");
}

// A name or value the file could not hold is refused as an error the user
// sees: a typed command in its box, a macro by stopping with it (so a batch
// run fails) instead of going on as if the file had it.
int report_edit(int code) {
  // In a macro only XML_BAD_VALUE stops with -1. Other codes, such as no current element, go
  // through report, which stays silent there, and the command returns 0.
  if (code == XML_BAD_VALUE && !typed()) {
    set_error_detail(xml_error_text(code, xml_engine.error_detail));
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  report(code);
  return 0;
}

// Blanks outside the quotes are dropped and blanks inside them kept. One pair at most is removed,
// and the size test keeps a lone quote from being taken as a pair.
std::string strip_enclosing_quotes(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return std::string(s);
}

// Word n as written (expanded, no folder shorthands), enclosing double
// quotes removed; none when the command has no such word.
std::optional<std::string> word(int n) {
  const ArgumentFrame* f = current_arguments;
  if (!f || n >= f->count || !f->words[n]) return std::nullopt;
  return strip_enclosing_quotes(std::string_view(f->words[n], static_cast<std::size_t>(f->lengths[n])));
}

std::string rest() { return strip_enclosing_quotes(rest_of_command()); }

// A file name word: argument_text, so "#" and "^" name the user's folders.
std::string file_word(int n) {
  const char* t = argument_text(n);
  return t ? t : "";
}

int usage(const char* detail) {
  set_error_detail(detail);
  error_number = ERR_BAD_COMMAND;
  return -1;
}

// Open frames occupy levels 1 to block_level, so the top one is cleared before the level goes
// down, and level 0 means nothing is open.
void close_loop_frame() {
  if (block_level <= 0) return;
  block_stack[block_level] = BlockFrame{};
  --block_level;
}

// Loop records that no open frame refers to any more (a macro that failed
// inside its loop) are let go.
void prune_loops() {
  // Frames refer to records by address, so the container must not move its elements when others
  // are added or erased.
  auto& loops = xml_engine.loops;
  for (auto it = loops.begin(); it != loops.end();) {
    bool used = false;
    for (int level = 1; level <= block_level; ++level)
      if (block_stack[level].kind == 'X' && reinterpret_cast<XmlLoop*>(block_stack[level].slot1) == &*it) used = true;
    it = used ? std::next(it) : loops.erase(it);
  }
}

// The element the loop moves to after node: the next sibling of the last
// segment's name whose condition holds.
XmlNode* next_loop_node(XmlNode* node, const XmlSegment& seg) {
  for (XmlNode* s = node ? node->next_sibling() : nullptr; s; s = s->next_sibling())
    if (s->tag == seg.name && xml_condition_holds(s, seg)) return s;
  return nullptr;
}

// Ends one pass of the innermost loop. If another sibling matches, it becomes current and
// loop_back asks for another pass; otherwise, or if the frame has no record, the loop is closed
// and no element stays current.
int end_of_repeat() {
  if (block_level <= 0) return 0;
  BlockFrame& f = block_stack[block_level];
  auto* loop = reinterpret_cast<XmlLoop*>(f.slot1);
  XmlNode* next = loop ? next_loop_node(loop->node, loop->last_segment) : nullptr;
  if (next) {
    // The loop keeps its own position, so a body that moves xml_engine.current elsewhere does not
    // change which element comes next.
    loop->node = next;
    xml_engine.current = next;
    // The string "NULL" stands for an element without text, and cmd_xml_add tests for it.
    command_results.string_value = next->text ? decode_xml_entities(*next->text) : "NULL";
    f.run = true;
    interpreter_flags.loop_back = true;
    return 0;
  }
  xml_engine.current = nullptr;
  // The frame has to go first: while it is on the stack, prune_loops counts its record as used.
  close_loop_frame();
  prune_loops();
  return 0;
}

}  // namespace

int cmd_xml_load(const char*, int) {
  const std::string file = file_word(ARGUMENT_REST);
  const int code = xml_load(file);
  if (code != 0) {
    report(code);
  } else if (typed()) {
    std::string shown = b5("%s 載入成功");
    shown.replace(shown.find("%s"), 2, file);
    cmd_message(shown.c_str(), MESSAGE_AS_TYPED);
  }
  // The load code is also the return value, unlike in save and tree, which report a failure and
  // return 0.
  return code;
}

int cmd_xml_use(const char*, int) {
  // With no document loaded the command does nothing and is no error.
  if (xml_engine.documents.empty()) return 0;
  const std::string name = file_word(ARGUMENT_REST);
  if (!name.empty() && xml_use(name)) return 0;
  if (!name.empty() && typed()) {
    std::string shown = message_file_text(1);
    // This text comes from outside the code and may lack the %s; it is then shown without the
    // name.
    const std::size_t at = shown.find("%s");
    if (at != std::string::npos) shown.replace(at, 2, name);
    editor_host().message_box_ok(shown, "");
  }
  return usage("[xml.use]");
}

int cmd_xml_root(const char*, int) {
  xml_root();
  return 0;
}

int cmd_xml_save(const char*, int) {
  const int code = xml_save(file_word(1));
  report(code);
  return 0;
}

int cmd_xml_tree(const char*, int) {
  const std::string file = file_word(1);
  std::string path;
  bool title = false;
  int n = 2;
  // A second word that starts with a slash is taken as the flag, not as a path. "out.txt
  // /HeadAsTitle" leaves n at 2, while "out.txt book /HeadAsTitle" sets the path to book and looks
  // for the flag in word 3.
  if (const auto second = word(2); second && !second->empty() && second->front() != '/') {
    path = *second;
    n = 3;
  }
  // Just the first 12 characters are compared, so whatever follows them in the word is ignored.
  if (const auto flag = word(n); flag && flag->size() >= 12 && platform::equals_ignore_case(flag->substr(0, 12), "/HeadAsTitle"))
    title = true;
  const int code = xml_tree(file, path, title);
  report(code);
  return 0;
}

int cmd_xml_get(const char*, int) {
  const std::string path = rest();
  const std::string result = xml_get(path);
  if (xml_engine.error_code == XML_NOT_LOADED || xml_engine.error_code == XML_TOO_LONG) {
    report(xml_engine.error_code);
  } else if (typed()) {
    if (xml_engine.current) cmd_message(result.c_str(), MESSAGE_AS_TYPED);
    else report(XML_TAG_NOT_FOUND);
  }
  return 0;
}

int cmd_xml_locate(const char*, int) {
  // The command itself counts as word 0, so 2 means exactly one argument. The check comes first
  // because word(1) is dereferenced below.
  if (argument_count() != 2) return usage("[xml.locate tag(cond)]");
  xml_locate(*word(1));
  if (xml_engine.error_code == XML_NOT_LOADED) report(XML_NOT_LOADED);
  return 0;
}

namespace {
int move_command(char which) {
  xml_move(which, rest());
  report(xml_engine.error_code);
  return 0;
}
}  // namespace

int cmd_xml_getchild(const char*, int) { return move_command('c'); }
int cmd_xml_getparent(const char*, int) { return move_command('p'); }
int cmd_xml_getnext(const char*, int) { return move_command('n'); }

// Counts the first match and its later siblings that fit the last path segment; matches under
// other parents are not counted. With siblings a, b, a and a path ending in a, the result is 2. No
// match stores 0, and either way no element is current afterwards.
int cmd_xml_count(const char*, int) {
  const std::string path = rest();
  if (path.empty()) {
    error_number = ERR_BAD_REPEAT_COUNT;
    return -1;
  }
  std::int32_t count = 0;
  if (xml_locate(path)) {
    const std::vector<XmlSegment> segs = split_xml_path(path);
    for (XmlNode* n = xml_engine.current; n; n = next_loop_node(n, segs.back())) ++count;
  }
  xml_engine.current = nullptr;
  set_user_variable_number("iXmlCount", count);
  return 0;
}

int cmd_xml_repeat(const char* text, int length) {
  if (length > 0 && (text[0] == 'e' || text[0] == 'E')) return end_of_repeat();
  // Tested before anything changes, because the push at the end does not check the depth itself.
  if (check_block_depth() != 0) return -1;
  const std::string path = rest();
  if (path.empty()) {
    error_number = ERR_BAD_REPEAT_COUNT;
    return -1;
  }
  BlockFrame f;
  f.restart = command_restart_position;
  // Pruning must come before the new record is added: until its frame is pushed, nothing refers to
  // it and it would be erased.
  prune_loops();
  if (xml_locate(path) && xml_engine.current) {
    XmlLoop loop;
    loop.document = xml_engine.selected;
    loop.node = xml_engine.current;
    loop.last_segment = split_xml_path(path).back();
    xml_engine.loops.push_back(std::move(loop));
    f.kind = 'X';
    f.run = true;
    // The address is that of the stored record, not of the local one that was moved into it.
    f.slot1 = reinterpret_cast<std::intptr_t>(&xml_engine.loops.back());
  }
  // A frame is pushed even when nothing matched, so the loop's end finds its own frame to close.
  block_stack[++block_level] = f;
  return 0;
}

int cmd_xml_insert(const char*, int) {
  XmlInsert what;
  // The text is passed on as written, so quotes around an attribute value reach
  // storable_xml_attribute, which honours them.
  if (!parse_xml_insert(rest_of_command(), what)) {
    command_results.error = 1;
    return usage("[xml.insert /(where) /tag=... /content=...]");
  }
  return report_edit(xml_insert(what));
}

int cmd_xml_replace(const char*, int) {
  const int words = argument_count();
  if (words < 2) return usage("[xml.replace (/NAME) text]");
  const std::string first = word(1).value_or("");
  int code;
  // Renaming needs all three words. Otherwise the first word alone is the new value, so a text
  // with blanks has to be enclosed in quotes.
  if (words == 3 && platform::equals_ignore_case(first, "/NAME")) code = xml_rename(word(2).value_or(""));
  else code = xml_replace(first);
  return report_edit(code);
}

// Chooses by the last string result: "NULL" inserts, anything else replaces. It therefore depends
// on a command run just before it having set that result.
int cmd_xml_add(const char* text, int length) {
  if (command_results.string_value != "NULL") return cmd_xml_replace(text, length);
  return cmd_xml_insert(text, length);
}

int cmd_xml_delete(const char*, int) {
  if (argument_count() != 2) return usage("[xml.delete tag(cond)]");
  const int code = xml_delete(*word(1));
  // A path that finds nothing passes quietly, and the command returns 0 in both cases.
  if (code == XML_NOT_LOADED) report(code);
  return 0;
}

int cmd_xml_copy(const char*, int) {
  const auto name = word(1);
  if (!name || name->empty()) return usage("[xml.copy tag]");
  return report_edit(xml_copy(*name));
}
