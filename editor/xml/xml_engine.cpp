/*
 * Keeps the one XmlEngine object and works on whole documents: loading, selecting, saving and
 * freeing them, and reporting errors. The documents list owns the trees, while the selected,
 * current, condition, located and loop pointers only point into them, so a tree is freed only
 * after those pointers are dropped. xml_load and xml_save first clear the last error, and a
 * failure is recorded through set_xml_error. init_xml_engine also installs the getters and the
 * attribute lookup through which other code reads this state.
 */
#include "editor/xml/xml_engine.h"

#include <algorithm>
#include <filesystem>

#include "editor/command/expression_evaluator.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/command/interpreter.h"
#include "editor/links/document_commands.h"
#include "editor/xml/big5_text.h"
#include "platform/regular_file.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

XmlEngine xml_engine;

namespace {

std::string tag_or_null(const XmlNode* n) { return n ? n->tag : "NULL"; }

void get_xml_root(SystemVariable& r) { r.text = tag_or_null(xml_working_root()); }
void get_xml_cur(SystemVariable& r) { r.text = tag_or_null(xml_engine.current); }
// Worked out from the current node at each read, so nothing has to be kept in step when the tree
// or the position changes. Without a current node the answer is "NULL", not the root's child.
void get_xml_child(SystemVariable& r) {
  r.text = tag_or_null(xml_engine.current ? xml_engine.current->first_child() : nullptr);
}
void get_xml_parent(SystemVariable& r) {
  r.text = tag_or_null(xml_engine.current ? xml_engine.current->parent : nullptr);
}
void get_xml_next(SystemVariable& r) {
  r.text = tag_or_null(xml_engine.current ? xml_engine.current->next_sibling() : nullptr);
}

// Leaves value untouched when it returns false, which covers both a missing attribute and one
// written without "=".
bool condition_attribute(std::string_view name, std::string& value) {
  const auto v = xml_attribute_of_current(name);
  if (!v) return false;
  value = *v;
  return true;
}

// Fills only the first "%s" and does not scan the inserted value again, so a path that itself
// holds "%s" comes out as it is.
std::string replace_field(std::string text, std::string_view value) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace

void init_xml_engine() {
  free_xml_documents();
  set_system_variable_getter("XmlRoot", get_xml_root);
  set_system_variable_getter("XmlCur", get_xml_cur);
  set_system_variable_getter("XmlChild", get_xml_child);
  set_system_variable_getter("XmlParent", get_xml_parent);
  set_system_variable_getter("XmlNext", get_xml_next);
  xml_attribute_value = condition_attribute;
}

void free_xml_documents() {
  xml_engine.loops.clear();
  xml_engine.documents.clear();
  xml_engine.selected = nullptr;
  xml_engine.current = nullptr;
  xml_engine.condition = nullptr;
  xml_engine.located = nullptr;
  xml_engine.located_owner = nullptr;
  xml_engine.error_code = 0;
  xml_engine.error_detail.clear();
}

std::string xml_error_text(int code, std::string_view detail) {
  switch (code) {
    case XML_FILE_NOT_FOUND: return b5("找不到指定的 XML 檔案");
    case XML_DOCTYPE_WITHOUT_ROOT: return b5("<!DOCTYPE> 後沒有對應的 RootTag");
    case XML_NO_ROOT: return b5("沒有 <!DOCTYPE> 對應的 RootTag");
    case XML_BAD_CLOSING_TAG: return replace_field(b5("</%s> 的tag錯誤，可能是NESTING或tag打錯"), detail);
    case XML_NOT_LOADED: return b5("XML 尚未載入");
    case XML_TAG_NOT_FOUND: return replace_field(b5("找不到指定的 Tag <%s>"), detail);
    case XML_NOT_LOCATED: return replace_field(b5("%s 之前請先用 [xml.locate] 正確定位"), detail);
    case XML_TOO_LONG: return replace_field(b5("XML 的 %s 太長，超過可以處理的長度"), detail);
    case XML_CANNOT_SAVE: return b5("XML 樹沒有完整載入，或存檔會遺失其中的文字，不能存檔");
    case XML_CANNOT_WRITE: return replace_field(b5("無法寫入 %s"), detail);
    case XML_BAD_VALUE: return replace_field(b5("%s 不能寫入 XML 檔案"), detail);
    default: return "XML error " + std::to_string(code);
  }
}

// %Error tells only failure from success, the exact code stays in error_code. Calling it with code
// 0 and no detail also wipes the detail of the previous error.
void set_xml_error(int code, std::string_view detail) {
  xml_engine.error_code = code;
  xml_engine.error_detail.assign(detail);
  command_results.error = code != 0 ? 1 : 0;
}

// Null also when a document is selected but its reading failed before a root was made, so
// require_xml_document reports that case as not loaded too.
XmlNode* xml_working_root() { return xml_engine.selected ? xml_engine.selected->root.get() : nullptr; }

int require_xml_document() {
  if (xml_working_root()) return 0;
  command_results.string_value = "NULL";
  xml_engine.current = nullptr;
  set_xml_error(XML_NOT_LOADED);
  return XML_NOT_LOADED;
}

std::optional<std::string> xml_attribute_of_current(std::string_view name) {
  const XmlNode* n = xml_engine.condition;
  if (!n) return std::nullopt;
  const XmlAttribute* a = n->attribute(name);
  if (!a || !a->value) return std::nullopt;
  std::string v = *a->value;
  // The tree stores values with their quotes. They go before the entities are decoded, so a
  // decoded quote at either end is not taken for an enclosing one: "&quot;a" in double quotes
  // gives &quot;a and then a quote followed by a.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return decode_xml_entities(v);
}

// The located attribute is judged by its owner element, and the two are cleared together. A loop
// entry stays in the list and loses only its node.
void forget_xml_subtree(const XmlNode* node) {
  if (!node) return;
  XmlEngine& e = xml_engine;
  if (xml_node_within(e.current, node)) e.current = nullptr;
  if (xml_node_within(e.condition, node)) e.condition = nullptr;
  if (xml_node_within(e.located_owner, node)) {
    e.located = nullptr;
    e.located_owner = nullptr;
  }
  for (XmlLoop& loop : e.loops)
    if (xml_node_within(loop.node, node)) loop.node = nullptr;
}

// Up to the point where the bytes are in memory, a failure leaves the trees, the selection and the
// current node as they were. After that the old tree is gone, and a reading error leaves the new,
// partial document selected and marked incomplete, which xml_save refuses.
int xml_load(const std::string& file) {
  XmlEngine& e = xml_engine;
  set_xml_error(0);
  if (file.empty() || cmd_exist(file.c_str(), -1) != 1) {
    set_xml_error(XML_FILE_NOT_FOUND, file);
    return XML_FILE_NOT_FOUND;
  }
  // Only a plain file, and one of a size the reader can hold: a FIFO would
  // block, a device such as /dev/zero never ends.
  std::string bytes, why;
  const std::filesystem::path system = platform::name_to_system(file);
  std::error_code ec;
  // Tested ahead of the read so that an oversized file is reported as too long, since any failure
  // of the read itself is reported as file not found.
  if (std::filesystem::is_regular_file(system, ec) && std::filesystem::file_size(system, ec) > XML_FILE_LIMIT) {
    set_xml_error(XML_TOO_LONG, "file");
    return XML_TOO_LONG;
  }
  if (!platform::read_regular_file(system, XML_FILE_LIMIT, bytes, why)) {
    set_xml_error(XML_FILE_NOT_FOUND, platform::name_from_system(why));
    return XML_FILE_NOT_FOUND;
  }
  e.current = nullptr;
  XmlDocument* doc = nullptr;
  // Names are compared without case, so loading a.xml and then A.XML reuses one XmlDocument and
  // replaces its tree. The object itself survives, which keeps the document pointers of open loops
  // valid.
  for (auto& d : e.documents)
    if (platform::equals_ignore_case(d->file_name, file)) doc = d.get();
  if (doc) {
    forget_xml_subtree(doc->root.get());
    for (XmlLoop& loop : e.loops)
      if (loop.document == doc) loop.node = nullptr;
    doc->root.reset();
  } else {
    // The list holds unique_ptrs, so raw XmlDocument pointers stay valid when the vector grows.
    e.documents.push_back(std::make_unique<XmlDocument>());
    doc = e.documents.back().get();
  }
  doc->file_name = file;
  e.selected = doc;
  e.condition = nullptr;
  e.located = nullptr;
  e.located_owner = nullptr;
  const XmlReadResult r = read_xml_document(bytes, *doc);
  // After a complete file this is the root. After an error it is the element that was open where
  // the reader stopped.
  e.current = r.end_node;
  if (r.code != 0) set_xml_error(r.code, r.detail);
  return r.code;
}

// An unknown name changes nothing, and the error code is left to the caller in either case.
bool xml_use(std::string_view name) {
  XmlEngine& e = xml_engine;
  for (auto& d : e.documents) {
    if (platform::equals_ignore_case(d->file_name, name)) {
      e.selected = d.get();
      e.current = nullptr;
      e.condition = nullptr;
      return true;
    }
  }
  return false;
}

void xml_root() {
  xml_engine.current = xml_working_root();
  xml_engine.condition = nullptr;
}

// Saving under another name does not rename the document: a later save without a file still goes
// to the path it was loaded from.
int xml_save(const std::string& file) {
  set_xml_error(0);
  if (require_xml_document() != 0) return XML_NOT_LOADED;
  const XmlDocument& doc = *xml_engine.selected;
  // A partial tree, or one that lost text while it was read, would write
  // back less than the file held.
  const std::string target = file.empty() ? doc.file_name : file;
  // One comment inside the root element is enough to set lost_text, because the tree has no place
  // for it.
  if (doc.incomplete || doc.lost_text) {
    // Refused as any write that fails: named with why, and a run nobody
    // watches ends with an error.
    report_file_failure("xml.save", target, xml_error_text(XML_CANNOT_SAVE, {}));
    set_xml_error(XML_CANNOT_SAVE);
    return XML_CANNOT_SAVE;
  }
  std::string error;
  if (!platform::write_file_atomically(platform::name_to_system(target), write_xml_text(doc), &error)) {
    report_file_failure("xml.save", target, platform::name_from_system(error));
    set_xml_error(XML_CANNOT_WRITE, target);
    return XML_CANNOT_WRITE;
  }
  return 0;
}
