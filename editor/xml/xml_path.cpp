/*
 * Turns a path written as text into an element or attribute of the selected document, and builds
 * the get, locate, move and outline commands on that. split_xml_path cuts the text into segments,
 * and resolve_xml_path picks a starting node and walks down one segment at a time, testing
 * conditions with the expression evaluator. The commands then set the current node and, apart from
 * the outline's own file, hand their result over in %String. Resolving also resets the located
 * attribute, and testing a condition changes the engine's condition node.
 */
#include "editor/xml/xml_path.h"

#include "editor/command/expression_evaluator.h"
#include "editor/command/interpreter.h"
#include "editor/core/system_variables.h"
#include "editor/xml/xml_engine.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// For item(id="a)b") the name is item and the condition id="a)b", because the parenthesis inside
// the quotes is not counted. Text after the matching ")" is dropped, and without a matching one
// the condition runs to the end.
XmlSegment make_segment(std::string_view text) {
  text = trim(text);
  XmlSegment s;
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos) {
    s.name = std::string(text);
    return s;
  }
  s.name = std::string(trim(text.substr(0, open)));
  s.has_condition = true;
  int depth = 0;
  char quote = 0;
  std::size_t close = text.size();
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    // A high byte is taken together with the one after it, so the second half of a Big5 character
    // is not examined as a mark.
    if (static_cast<unsigned char>(c) >= 0x80) {
      ++i;
      continue;
    }
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    else if (c == '(') ++depth;
    else if (c == ')' && --depth == 0) {
      close = i;
      break;
    }
  }
  s.condition = std::string(text.substr(open + 1, close - open - 1));
  return s;
}

// The innermost [xml.repeat] loop over the selected document that has a node.
XmlLoop* innermost_loop() {
  // Loops over other documents are passed over, so an outer loop over the selected document is
  // still found from inside them.
  for (int level = block_level; level >= 1; --level) {
    const BlockFrame& f = block_stack[level];
    if (f.kind != 'X') continue;
    auto* loop = reinterpret_cast<XmlLoop*>(f.slot1);
    if (loop && loop->document == xml_engine.selected) return loop;
  }
  return nullptr;
}

// Depth by depth, sibling list first, from the given list on.
XmlNode* find_anywhere(const std::vector<std::unique_ptr<XmlNode>>& list, const std::string& name) {
  // The whole list is compared before any descent, so a sibling wins over a match nested in an
  // earlier sibling. This is not strictly level by level: in a list of a and c, an x at a/b/x is
  // found before one at c/x, since all of a is searched first.
  for (const auto& n : list)
    if (n->tag == name) return n.get();
  for (const auto& n : list)
    if (XmlNode* found = find_anywhere(n->children, name)) return found;
  return nullptr;
}

// The tag is compared first, so the evaluator runs only for children of the right name.
XmlNode* first_child_matching(XmlNode* node, const XmlSegment& seg) {
  for (const auto& c : node->children)
    if (c->tag == seg.name && (!seg.has_condition || xml_condition_holds(c.get(), seg))) return c.get();
  return nullptr;
}

// The first segment looked for in the whole tree: the first element of
// that name, then among it and its following siblings of that name the
// first whose condition holds.
XmlNode* find_first_segment(const XmlSegment& seg) {
  XmlNode* root = xml_working_root();
  if (!root) return nullptr;
  XmlNode* found = nullptr;
  if (root->tag == seg.name) found = root;
  else found = find_anywhere(root->children, seg.name);
  if (!found || !seg.has_condition) return found;
  // The root has no sibling list to go through, so it alone is tested.
  if (!found->parent) return xml_condition_holds(found, seg) ? found : nullptr;
  const auto& list = found->parent->children;
  // Only this one sibling list is searched. An element of the same name under another parent is
  // not tried, even if its condition would hold.
  for (std::size_t i = found->index_in_parent(); i < list.size(); ++i)
    if (list[i]->tag == seg.name && xml_condition_holds(list[i].get(), seg)) return list[i].get();
  return nullptr;
}

std::string text_or_null(const XmlNode* n) { return n && n->text ? *n->text : "NULL"; }

// %String takes at most XML_RESULT_LIMIT bytes: a longer result is refused.
bool store_result(const std::string& result, std::string_view path) {
  if (result.size() > XML_RESULT_LIMIT) {
    command_results.string_value = "NULL";
    set_xml_error(XML_TOO_LONG, path);
    return false;
  }
  command_results.string_value = result;
  return true;
}

}  // namespace

// For a/b(x='/')/c the result is a, then b with the condition x='/', then c. A leading or trailing
// "/" yields a segment with an empty name, and a blank path yields no segments.
std::vector<XmlSegment> split_xml_path(std::string_view path) {
  std::vector<XmlSegment> out;
  path = trim(path);
  if (path.empty()) return out;
  int depth = 0;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      ++i;
      continue;
    }
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    // A stray ")" must not take depth below zero, or the "/" after it would no longer separate
    // segments.
    if (c == '"' || c == '\'') quote = c;
    else if (c == '(') ++depth;
    else if (c == ')' && depth > 0) --depth;
    else if (c == '/' && depth == 0) {
      out.push_back(make_segment(path.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(make_segment(path.substr(start)));
  return out;
}

bool xml_condition_holds(XmlNode* node, const XmlSegment& segment) {
  if (!segment.has_condition) return true;
  if (!node || node->attributes.empty()) return false;
  // The attribute lookup reads its element from xml_engine.condition, so this must be set before
  // the evaluation. It stays set afterwards.
  xml_engine.condition = node;
  xml_condition_active = true;
  const int r = evaluate_condition(segment.condition.c_str(), static_cast<int>(segment.condition.size()));
  xml_condition_active = false;
  // Only a result of exactly 1 is a match, anything else counts as not holding.
  return r == 1;
}

XmlQuery resolve_xml_path(std::string_view path) {
  XmlQuery q;
  xml_engine.located = nullptr;
  xml_engine.located_owner = nullptr;
  const std::vector<XmlSegment> segs = split_xml_path(path);
  std::size_t i = 0;
  XmlNode* node = nullptr;
  // Inside a loop no segment is used up here: the whole path is read below the loop's node.
  // Outside one, the first segment is always looked for as an element, so a path of one word never
  // names an attribute there.
  if (XmlLoop* loop = innermost_loop()) {
    node = loop->node;
  } else if (segs.empty()) {
    node = xml_engine.current;
  } else {
    node = find_first_segment(segs[0]);
    i = 1;
  }
  while (node && i < segs.size()) {
    const bool last = i + 1 == segs.size();
    // Stops on the last segment without consuming it, so that it can be tried as an attribute
    // below. For book/title the book's attribute title wins over a child title, while
    // title(lang='en') can only be a child.
    if (last && !segs[i].has_condition) break;
    node = first_child_matching(node, segs[i]);
    ++i;
  }
  if (node && i < segs.size()) {
    // A last segment without condition: an attribute first, else a child.
    if (XmlAttribute* a = node->attribute(segs[i].name)) {
      q.node = node;
      q.attribute = a;
      q.result = a->value ? *a->value : "NULL";
      xml_engine.located = a;
      xml_engine.located_owner = node;
      return q;
    }
    node = first_child_matching(node, segs[i]);
  }
  q.node = node;
  q.result = text_or_null(node);
  return q;
}

std::string xml_get(std::string_view path) {
  set_xml_error(0);
  if (require_xml_document() != 0) return "NULL";
  XmlQuery q = resolve_xml_path(path);
  std::string result = q.result;
  // Quotes are removed before the entities are decoded, so that a quote written as an entity stays
  // part of the value.
  if (!result.empty() && (result.front() == '"' || result.front() == '\'')) {
    result = result.size() >= 2 ? result.substr(1, result.size() - 2) : std::string();
  }
  // The value as it was given: the file's entities stand for their characters.
  if (q.result != "NULL") result = decode_xml_entities(result);
  if (!store_result(result, path)) {
    xml_engine.current = nullptr;
    return "NULL";
  }
  // An element without text leaves no current node.
  xml_engine.current = result == "NULL" ? nullptr : q.node;
  if (result == "NULL") set_xml_error(XML_TAG_NOT_FOUND, path);
  return result;
}

// Unlike xml_get, an element without text counts as found and becomes current, and %String keeps
// the quotes and entities as stored.
bool xml_locate(std::string_view path) {
  set_xml_error(0);
  if (require_xml_document() != 0) return false;
  const XmlQuery q = resolve_xml_path(path);
  xml_engine.current = q.node;
  // Returns early because the next call would overwrite the too-long error with 0. The node is
  // still current.
  if (!store_result(q.result, path)) return q.node != nullptr;
  set_xml_error(q.node ? 0 : XML_TAG_NOT_FOUND, path);
  return q.node != nullptr;
}

// A path that ends on an attribute moves from the element that owns it. When there is nowhere to
// go, the current node is cleared and the error code stays 0.
std::string xml_move(char which, std::string_view path) {
  set_xml_error(0);
  if (require_xml_document() != 0) return "NULL";
  const XmlQuery q = resolve_xml_path(path);
  XmlNode* from = q.node;
  XmlNode* to = nullptr;
  if (from) to = which == 'c' ? from->first_child() : which == 'p' ? from->parent : from->next_sibling();
  xml_engine.current = to;
  command_results.string_value = to ? to->tag : "NULL";
  return command_results.string_value;
}

int xml_tree(const std::string& file, std::string_view path, bool head_as_title) {
  set_xml_error(0);
  if (require_xml_document() != 0) return XML_NOT_LOADED;
  const XmlNode* start = xml_working_root();
  // An empty path means the root here, not the current node. A given path moves the current node
  // and sets %String as xml_locate does, and its error is cleared because the root then serves as
  // the start.
  if (!path.empty()) {
    xml_locate(path);
    set_xml_error(0);
    if (xml_engine.current) start = xml_engine.current;
  }
  const std::string target = file.empty() ? "tmp.tree" : file;
  if (!platform::write_file_atomically(platform::name_to_system(target), write_xml_outline(*start, head_as_title))) {
    set_xml_error(XML_CANNOT_WRITE, target);
    return XML_CANNOT_WRITE;
  }
  return 0;
}
