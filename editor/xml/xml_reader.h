#pragma once
// The line-based reader of [xml.load]: finds where the root element begins
// (after any DOCTYPE), keeps everything before that line as the prolog, and
// builds the tree from there character by character.
#include <string>
#include <string_view>

#include "editor/xml/xml_tree.h"

// Error codes of the XML engine (0 none).
enum XmlError : int {
  XML_FILE_NOT_FOUND = 1000,
  XML_DOCTYPE_WITHOUT_ROOT = 1001,
  XML_NO_ROOT = 1002,
  XML_BAD_CLOSING_TAG = 1003,
  XML_NOT_LOADED = 1004,
  XML_TAG_NOT_FOUND = 1005,
  XML_NOT_LOCATED = 1006,
  XML_TOO_LONG = 1007,       // a name, text or line beyond the reader's limits
  XML_CANNOT_SAVE = 1008,    // the tree is partial or would lose text
  XML_CANNOT_WRITE = 1009,   // the target file cannot be written
  XML_BAD_VALUE = 1010,      // a name or value the file could not read back
};

struct XmlReadResult {
  int code = 0;
  std::string detail;          // the closing tag of 1003, what was too long for 1007
  XmlNode* end_node = nullptr; // the node reading ended at
};

// Reads the bytes of a file into doc (its root, prolog and flags). On an
// error the nodes read so far stay as the tree.
XmlReadResult read_xml_document(std::string_view bytes, XmlDocument& doc);
