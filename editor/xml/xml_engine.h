#pragma once
// The XML engine's state and its operations, one per [xml.*] command. The
// command handlers (xml_commands) read their words and report; code of
// other rooms (the print hand-off keeps printer.xml) calls these directly,
// so that no outside text is ever pasted into macro text.
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/xml/xml_segment.h"
#include "editor/xml/xml_reader.h"
#include "editor/xml/xml_tree.h"

// The longest result %String takes; a longer one is refused.
constexpr std::size_t XML_RESULT_LIMIT = 4095;

// One open [xml.repeat] loop, reached from its block frame.
struct XmlLoop {
  XmlDocument* document = nullptr;
  XmlNode* node = nullptr;
  XmlSegment last_segment;  // the siblings that follow must match it
};

struct XmlEngine {
  std::vector<std::unique_ptr<XmlDocument>> documents;  // in load order
  XmlDocument* selected = nullptr;
  XmlNode* current = nullptr;     // the current node
  XmlNode* condition = nullptr;   // the element a condition is tested against
  XmlAttribute* located = nullptr;  // set by a query that ended on an attribute
  XmlNode* located_owner = nullptr;
  int error_code = 0;             // the last error (0 none)
  std::string error_detail;       // what its text names (a path, a tag, a command)
  std::list<XmlLoop> loops;
};
extern XmlEngine xml_engine;

// Start state, and the %Xml* variables bound (engine start).
void init_xml_engine();
// Frees every document and tree (exit, engine teardown).
void free_xml_documents();

// The text of an error code, with its detail filled in.
std::string xml_error_text(int code, std::string_view detail);
// Sets the error code and %Error (1 for a code, 0 for none).
void set_xml_error(int code, std::string_view detail = {});

// The root of the selected document, or null.
XmlNode* xml_working_root();
// 0, or XML_NOT_LOADED with %String "NULL" and no current node.
int require_xml_document();
// The value of the condition node's attribute of exactly that name, one
// pair of quotes removed; none for a missing attribute or one without "=".
std::optional<std::string> xml_attribute_of_current(std::string_view name);
// Before a node and what lies below it is freed: the current node, the
// condition node, the located attribute and loop nodes inside it are let go.
void forget_xml_subtree(const XmlNode* node);

// [xml.load file]: the error code (0 on success).
int xml_load(const std::string& file);
// [xml.use name]: false when no loaded document has that name.
bool xml_use(std::string_view name);
// [xml.root].
void xml_root();
// [xml.save (file)]: the error code; an empty file writes back to the
// document's own file.
int xml_save(const std::string& file);
