#include "editor/xml/xml_tree.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/paths.h"

XmlNode* XmlNode::next_sibling() const {
  if (!parent) return nullptr;
  const std::size_t i = index_in_parent();
  return i + 1 < parent->children.size() ? parent->children[i + 1].get() : nullptr;
}

std::size_t XmlNode::index_in_parent() const {
  if (!parent) return 0;
  const auto& list = parent->children;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return i;
  return 0;
}

XmlAttribute* XmlNode::attribute(std::string_view name) const {
  for (const auto& a : attributes)
    if (a->name == name) return a.get();
  return nullptr;
}

std::unique_ptr<XmlNode> copy_xml_subtree(const XmlNode& node) {
  auto copy = std::make_unique<XmlNode>();
  copy->document = node.document;
  copy->tag = node.tag;
  copy->text = node.text;
  copy->flags = node.flags;
  for (const auto& a : node.attributes) copy->attributes.push_back(std::make_unique<XmlAttribute>(*a));
  for (const auto& child : node.children) {
    auto c = copy_xml_subtree(*child);
    c->parent = copy.get();
    copy->children.push_back(std::move(c));
  }
  return copy;
}

bool xml_node_within(const XmlNode* candidate, const XmlNode* node) {
  for (const XmlNode* n = candidate; n; n = n->parent)
    if (n == node) return true;
  return false;
}

namespace {

void write_node(const XmlNode& node, int depth, std::string& out) {
  const std::string indent(static_cast<std::size_t>(depth) * 3, ' ');
  out += indent;
  out += '<';
  out += node.tag;
  for (const auto& a : node.attributes) {
    out += ' ';
    out += a->name;
    if (a->value) {
      out += '=';
      out += *a->value;
    }
  }
  if (node.flags & XML_EMPTY_ELEMENT) out += '/';
  out += '>';
  if (node.text) out += *node.text;
  if (!node.children.empty()) {
    out += "\r\n";
    for (const auto& child : node.children) write_node(*child, depth + 1, out);
    out += indent;
  }
  if (!(node.flags & XML_NEVER_CLOSED)) {
    out += "</";
    out += node.tag;
    out += '>';
  }
  out += "\r\n";
}

void write_outline(const XmlNode& node, int depth, bool title, std::string& out) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  if (title) out += "TITLE=";
  out += node.tag;
  if (!node.attributes.empty()) {
    out += " (";
    for (std::size_t i = 0; i < node.attributes.size(); ++i) {
      if (i > 0) out += ' ';
      out += node.attributes[i]->name;
      if (node.attributes[i]->value) out += '=' + *node.attributes[i]->value;
    }
    out += ')';
  }
  if (node.text) out += " ==> " + *node.text;
  out += "\r\n";
  for (const auto& child : node.children) write_outline(*child, depth + 1, false, out);
}

}  // namespace

std::string write_xml_text(const XmlDocument& doc) {
  std::string out = doc.prolog;
  if (doc.root) write_node(*doc.root, 0, out);
  return out;
}

std::string write_xml_outline(const XmlNode& node, bool title) {
  std::string out;
  write_outline(node, 0, title, out);
  return out;
}

std::string escape_xml_value(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size());
  // Big5 second bytes lie at 0x40 and above: none of these bytes is one.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += quote == '"' ? "&quot;" : "\""; break;
      case '\'': out += quote == '\'' ? "&apos;" : "'"; break;
      default: out += c;
    }
  }
  return out;
}

std::string decode_xml_entities(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities = {
      {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      const auto it = std::find_if(kEntities.begin(), kEntities.end(),
                                   [&](const auto& e) { return text.substr(i, e.first.size()) == e.first; });
      if (it != kEntities.end()) {
        out += it->second;
        i += it->first.size();
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

bool is_html_empty_element(std::string_view tag) {
  static constexpr std::array<std::string_view, 13> kEmpty = {
      "area", "base", "basefont", "br", "col", "frame", "hr", "img", "input", "isindex", "link", "meta", "param"};
  return std::any_of(kEmpty.begin(), kEmpty.end(),
                     [&](std::string_view e) { return platform::equals_ignore_case(tag, e); });
}
