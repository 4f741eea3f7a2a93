#pragma once
// The tree of one loaded XML or HTML file: elements with attributes and one
// text each, the prolog kept byte for byte, and the writers that put the
// tree back into a file ([xml.save]) or an indented outline ([xml.tree]).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct XmlDocument;

// Limits of what the reader takes; longer names, texts or lines, or deeper
// nesting, reject the file instead of being cut.
constexpr std::size_t XML_NAME_LIMIT = 63;
constexpr std::size_t XML_TEXT_LIMIT = 65535;
constexpr std::size_t XML_LINE_LIMIT = 4095;
// The largest file [xml.load] reads (it holds the whole file while reading).
constexpr std::size_t XML_FILE_LIMIT = 64u << 20;
constexpr int XML_DEPTH_LIMIT = 256;

constexpr unsigned XML_EMPTY_ELEMENT = 0x01;  // written "<tag/>", never closed
constexpr unsigned XML_HTML_VOID = 0x02;      // "<br>" under an HTML root: written without a closing tag
constexpr unsigned XML_NEVER_CLOSED = XML_EMPTY_ELEMENT | XML_HTML_VOID;

struct XmlAttribute {
  std::string name;
  std::optional<std::string> value;  // as in the file, quotes and entities kept; none: no "="
};

struct XmlNode {
  XmlDocument* document = nullptr;
  std::string tag;
  std::optional<std::string> text;
  std::vector<std::unique_ptr<XmlAttribute>> attributes;
  XmlNode* parent = nullptr;
  std::vector<std::unique_ptr<XmlNode>> children;
  unsigned flags = 0;

  XmlNode* first_child() const { return children.empty() ? nullptr : children.front().get(); }
  XmlNode* next_sibling() const;
  // The place of this node among its parent's children (0 for the root).
  std::size_t index_in_parent() const;
  XmlAttribute* attribute(std::string_view name) const;
};

struct XmlDocument {
  std::string file_name;         // as given to [xml.load]
  std::string prolog;            // the bytes before the line the root begins on
  std::unique_ptr<XmlNode> root;
  // The load stopped at an error, or the file ended inside an element:
  // the tree holds only part of the file.
  bool incomplete = false;
  // Text or comments the tree has no place for were passed over while
  // reading (text beside child elements, comments after the prolog).
  bool lost_text = false;
};

// A copy of node and everything below it (text, flags, attributes,
// descendants); the copies belong to the same document.
std::unique_ptr<XmlNode> copy_xml_subtree(const XmlNode& node);
// True when candidate is node or lies below it.
bool xml_node_within(const XmlNode* candidate, const XmlNode* node);

// The bytes [xml.save] writes: the prolog, then every node on its own line
// indented three blanks a level, lines ended with CR LF.
std::string write_xml_text(const XmlDocument& doc);
// The outline of [xml.tree] from node down: two blanks a level, the tag,
// the attributes in parentheses, " ==> " and the text; with title,
// "TITLE=" before the first node.
std::string write_xml_outline(const XmlNode& node, bool title);

// Texts and values are kept as the file holds them. A value given by a
// command is written with "&", "<", ">" and the quote that encloses it
// (0: none) as the file's predefined entities; what a query reads has the
// five predefined entities decoded, so a value comes back as it was given.
std::string escape_xml_value(std::string_view text, char quote);
std::string decode_xml_entities(std::string_view text);

// The HTML elements that never have a closing tag (under an HTML root).
bool is_html_empty_element(std::string_view tag);
