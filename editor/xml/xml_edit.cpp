/*
 * Edits the loaded XML tree by inserting, replacing, renaming, deleting and copying. Each
 * operation clears the last error and requires a document; all but delete, which locates its own
 * path, also require a current element. New names and values are checked and escaped before the
 * tree is touched, so a refused one leaves it unchanged. A located attribute takes precedence over
 * its element in replace, rename and delete. Parents own their children, while xml_engine holds
 * plain pointers into the tree, which must be reset when their target is destroyed.
 */
#include "editor/xml/xml_edit.h"

#include <algorithm>

#include "editor/xml/xml_engine.h"
#include "editor/xml/xml_path.h"
#include "platform/paths.h"

namespace {

// The result is a view into the caller's bytes and is valid only as long as they are.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A control byte (a line break, say) would not read back as it was.
bool has_control(std::string_view s) {
  // The cast matters where char is signed: a byte of a Big5 character would be negative and pass
  // for a control byte. A tab counts as control too.
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

int needs_current(std::string_view command) {
  if (xml_engine.current) return 0;
  set_xml_error(XML_NOT_LOCATED, command);
  return XML_NOT_LOCATED;
}

int bad_value(std::string_view value) {
  set_xml_error(XML_BAD_VALUE, value);
  return XML_BAD_VALUE;
}

}  // namespace

// Cuts the text at slashes and reads each piece as a keyword with an optional value. "/child
// /tag=b /content=x y" gives ChildLast, tag b and content "x y". A slash always starts a new
// piece, so a value cannot contain one. A repeated keyword overrides the earlier one, and on
// false, out may already be partly filled.
bool parse_xml_insert(std::string_view text, XmlInsert& out) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    const std::string_view part = trim(text.substr(start, slash - start));
    // After the last piece this is one past the size, which ends the loop.
    start = slash + 1;
    if (part.empty()) continue;
    std::size_t k = 0;
    while (k < part.size() && part[k] != '=' && part[k] != ' ' && part[k] != '\t') ++k;
    const std::string_view keyword = part.substr(0, k);
    std::string_view value = k < part.size() ? part.substr(k + 1) : std::string_view();
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    auto is = [&](std::string_view w) { return platform::equals_ignore_case(keyword, w); };
    if (is("TAG")) out.tag = std::string(value);
    else if (is("CONTENT")) out.content = std::string(value);
    else if (is("NEXT")) out.place = XmlPlace::Next;
    else if (is("CHILDFIRST")) out.place = XmlPlace::ChildFirst;
    else if (is("CHILDLAST") || is("CHILD")) out.place = XmlPlace::ChildLast;
    else if (is("ATTR")) out.place = XmlPlace::Attribute;
    else return false;
  }
  return true;
}

bool is_valid_xml_name(std::string_view name) {
  if (name.empty() || name.size() > XML_NAME_LIMIT) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // Such a byte begins a two-byte character. The second byte is skipped untested, and a name
    // that ends after the first is refused.
    if (c >= 0x80) {
      if (i + 1 >= name.size()) return false;
      ++i;
      continue;
    }
    if (c <= ' ' || c == 0x7F || c == '<' || c == '>' || c == '/' || c == '=' || c == '"' || c == '\'' ||
        c == '(' || c == ')')
      return false;
  }
  return true;
}

// An empty result is valid and means no text; nullopt means refused. The limit applies to the
// escaped form, in which one "<" takes several bytes.
std::optional<std::string> storable_xml_text(std::string_view text) {
  text = trim(text);
  if (has_control(text)) return std::nullopt;
  std::string stored = escape_xml_value(text, 0);
  if (stored.size() > XML_TEXT_LIMIT) return std::nullopt;
  return stored;
}

std::optional<std::string> storable_xml_attribute(std::string_view value) {
  if (has_control(value)) return std::nullopt;
  // A value given in a pair of quotes keeps them; any other value gets
  // quotes (unquoted it would not be XML, and one with a blank would not
  // read back whole): double ones, unless only a single quote would need
  // no entity.
  char q = '"';
  // Unlike element text, the value is not trimmed. For example, say "hi" is stored in single
  // quotes, while a value holding both kinds gets double quotes and an entity for each double
  // quote inside. The size test keeps a lone quote from counting as a pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    q = value.front();
    value = value.substr(1, value.size() - 2);
  } else if (value.find('"') != std::string_view::npos && value.find('\'') == std::string_view::npos) {
    q = '\'';
  }
  std::string stored = escape_xml_value(value, q);
  // The 2 stands for the enclosing quotes, which are added only below.
  if (stored.size() + 2 > XML_TEXT_LIMIT) return std::nullopt;
  return q + stored + q;
}

int xml_insert(const XmlInsert& what) {
  set_xml_error(0);
  if (require_xml_document() != 0) return XML_NOT_LOADED;
  if (const int e = needs_current("[xml.insert]")) return e;
  XmlNode* cur = xml_engine.current;
  // Without an explicit place, the insert follows what was located: an attribute gets another
  // attribute, an element gets a next sibling.
  const XmlPlace place = what.place ? *what.place : xml_engine.located ? XmlPlace::Attribute : XmlPlace::Next;
  if (!is_valid_xml_name(what.tag)) return bad_value(what.tag);
  if (place == XmlPlace::Attribute) {
    const auto value = storable_xml_attribute(what.content);
    if (!value) return bad_value(what.content);
    auto attr = std::make_unique<XmlAttribute>();
    attr->name = what.tag;
    attr->value = *value;
    auto& list = cur->attributes;
    auto at = list.end();
    // The new attribute goes right after the located one if that belongs to the current element,
    // otherwise to the end. With a, b, c and a located, the order becomes a, new, b, c.
    if (xml_engine.located && xml_engine.located_owner == cur) {
      at = std::find_if(list.begin(), list.end(), [](const auto& a) { return a.get() == xml_engine.located; });
      if (at != list.end()) ++at;
    }
    list.insert(at, std::move(attr));
    return 0;
  }
  const auto text = storable_xml_text(what.content);
  if (!text) return bad_value(what.content);
  auto node = std::make_unique<XmlNode>();
  node->document = cur->document;
  node->tag = what.tag;
  // Empty content leaves the text unset, which a loop reports as "NULL".
  if (!text->empty()) node->text = *text;
  if (place == XmlPlace::Next) {
    // The root has no siblings: a second root would not read back.
    if (!cur->parent) return bad_value(what.tag);
    node->parent = cur->parent;
    auto& list = cur->parent->children;
    // One past the current element's index, so the new node follows it directly. The current
    // element does not change, unlike in xml_copy.
    list.insert(list.begin() + static_cast<long>(cur->index_in_parent()) + 1, std::move(node));
    return 0;
  }
  node->parent = cur;
  auto& list = cur->children;
  list.insert(place == XmlPlace::ChildFirst ? list.begin() : list.end(), std::move(node));
  cur->flags &= ~XML_NEVER_CLOSED;  // it now holds a child: opened and closed
  return 0;
}

int xml_replace(std::string_view value) {
  set_xml_error(0);
  if (require_xml_document() != 0) return XML_NOT_LOADED;
  if (const int e = needs_current("[xml.replace]")) return e;
  if (XmlAttribute* a = xml_engine.located) {
    const auto v = storable_xml_attribute(value);
    if (!v) return bad_value(value);
    a->value = *v;
    return 0;
  }
  const auto t = storable_xml_text(value);
  if (!t) return bad_value(value);
  XmlNode* cur = xml_engine.current;
  // An empty element has no place for text: it is opened and closed now.
  if (!t->empty()) cur->flags &= ~XML_NEVER_CLOSED;
  // An empty value removes the text altogether instead of storing an empty string.
  if (t->empty()) cur->text.reset();
  else cur->text = *t;
  return 0;
}

int xml_rename(std::string_view name) {
  set_xml_error(0);
  if (require_xml_document() != 0) return XML_NOT_LOADED;
  if (const int e = needs_current("[xml.replace]")) return e;
  if (!is_valid_xml_name(name)) return bad_value(name);
  if (xml_engine.located) xml_engine.located->name = std::string(name);
  else xml_engine.current->tag = std::string(name);
  return 0;
}

int xml_delete(std::string_view path) {
  set_xml_error(0);
  if (require_xml_document() != 0) return XML_NOT_LOADED;
  // The path is looked up afresh, so the deletion applies to what it names and not to the element
  // that was current before.
  xml_locate(path);
  XmlEngine& e = xml_engine;
  XmlNode* node = e.current;
  if (!node) {
    set_xml_error(XML_TAG_NOT_FOUND, path);
    return XML_TAG_NOT_FOUND;
  }
  set_xml_error(0);
  if (XmlAttribute* a = e.located) {
    auto& list = node->attributes;
    // Erasing destroys the attribute, so the pointers to it are cleared right after. Its element
    // stays in the tree and stays current.
    list.erase(std::remove_if(list.begin(), list.end(), [a](const auto& p) { return p.get() == a; }), list.end());
    e.located = nullptr;
    e.located_owner = nullptr;
    return 0;
  }
  // This has to run while the node still exists, since the erase below destroys it with everything
  // under it.
  forget_xml_subtree(node);
  // An element without a parent is the root: the document stays selected but has no root any more.
  if (!node->parent) {
    e.selected->root.reset();
  } else {
    auto& list = node->parent->children;
    list.erase(list.begin() + static_cast<long>(node->index_in_parent()));
  }
  e.current = nullptr;
  return 0;
}

int xml_copy(std::string_view name) {
  set_xml_error(0);
  if (require_xml_document() != 0) return XML_NOT_LOADED;
  if (const int e = needs_current("[xml.copy]")) return e;
  XmlNode* cur = xml_engine.current;
  // The root cannot be copied, because its copy would be a second root.
  if (!is_valid_xml_name(name) || !cur->parent) return bad_value(name);
  auto copy = copy_xml_subtree(*cur);
  copy->tag = std::string(name);
  copy->parent = cur->parent;
  // The plain pointer is taken before the move, which leaves copy empty.
  XmlNode* made = copy.get();
  auto& list = cur->parent->children;
  list.insert(list.begin() + static_cast<long>(cur->index_in_parent()) + 1, std::move(copy));
  // The copy becomes current, so the edits that follow change it and not the original. A located
  // attribute belonged to the earlier position and is dropped.
  xml_engine.current = made;
  xml_engine.located = nullptr;
  xml_engine.located_owner = nullptr;
  return 0;
}
