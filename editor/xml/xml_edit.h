#pragma once
// Changing the tree: [xml.insert], [xml.replace], [xml.delete], [xml.copy].
// Every name and value is checked so that the file written by [xml.save]
// reads back as the same tree.
#include <optional>
#include <string>
#include <string_view>

enum class XmlPlace { Next, ChildFirst, ChildLast, Attribute };

struct XmlInsert {
  std::string tag;
  std::string content;
  std::optional<XmlPlace> place;  // none: an attribute when one is located, else Next
};

// Parses "/where /TAG=name /CONTENT=text" (parts split at "/", keywords in
// any case). False for an unknown keyword.
bool parse_xml_insert(std::string_view text, XmlInsert& out);

// Whether a tag or attribute name can be written and read back.
bool is_valid_xml_name(std::string_view name);
// An element text as the file holds it, "&", "<" and ">" written as
// entities: none when it holds a control byte (a line break, say) or is
// longer than the reader takes.
std::optional<std::string> storable_xml_text(std::string_view text);
// An attribute value as the file holds it, always in quotes (double ones
// unless the value holds only single ones, or the pair it was given in),
// "&", "<", ">" and the enclosing quote written as entities; none when it
// holds a control byte or is too long.
std::optional<std::string> storable_xml_attribute(std::string_view value);

// Each returns the error code (0 on success) and sets %Error.
int xml_insert(const XmlInsert& what);
int xml_replace(std::string_view value);
int xml_rename(std::string_view name);
int xml_delete(std::string_view path);
int xml_copy(std::string_view name);
