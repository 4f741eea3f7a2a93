#pragma once
// The path language of the XML queries: segments separated by "/" outside
// quotes and parentheses, each a tag or attribute name with an optional
// condition in parentheses; and the resolution of a path against the tree.
#include <string>
#include <string_view>
#include <vector>

#include "editor/xml/xml_segment.h"
#include "editor/xml/xml_tree.h"


std::vector<XmlSegment> split_xml_path(std::string_view path);
// Whether the element satisfies the condition (an element without
// attributes never does); errors of the condition stay in error_number.
bool xml_condition_holds(XmlNode* node, const XmlSegment& segment);

struct XmlQuery {
  XmlNode* node = nullptr;           // the element found (that of an attribute too)
  XmlAttribute* attribute = nullptr;  // set when the path ended on an attribute
  std::string result = "NULL";       // the value or text, quotes as stored
};

// Resolves a path from the innermost [xml.repeat] loop over the selected
// document, else from the current node (empty path) or the whole tree.
XmlQuery resolve_xml_path(std::string_view path);

// [xml.get path]: %String and the current node; the result with one pair of
// quotes removed, "NULL" when nothing was found.
std::string xml_get(std::string_view path);
// [xml.locate path]: the found node becomes current; true when found.
bool xml_locate(std::string_view path);
// [xml.getchild], [xml.getparent], [xml.getnext]: which is 'c', 'p' or 'n';
// the tag of the node moved to, or "NULL".
std::string xml_move(char which, std::string_view path);
// [xml.tree]: the error code. A path that finds nothing starts at the root.
int xml_tree(const std::string& file, std::string_view path, bool head_as_title);
