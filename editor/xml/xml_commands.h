#pragma once
// The handlers of the [xml.*] commands and [endtag], as the command table
// names them. Messages and error boxes appear only for commands the user
// typed on a command line; macros only get the code and %Error.

int cmd_xml_load(const char* text, int length);
int cmd_xml_use(const char* text, int length);
int cmd_xml_root(const char* text, int length);
int cmd_xml_save(const char* text, int length);
int cmd_xml_tree(const char* text, int length);
int cmd_xml_get(const char* text, int length);
int cmd_xml_locate(const char* text, int length);
int cmd_xml_getchild(const char* text, int length);
int cmd_xml_getparent(const char* text, int length);
int cmd_xml_getnext(const char* text, int length);
int cmd_xml_count(const char* text, int length);
// Also the [end] of its loop: called with a text beginning "e".
int cmd_xml_repeat(const char* text, int length);
int cmd_xml_insert(const char* text, int length);
int cmd_xml_replace(const char* text, int length);
int cmd_xml_add(const char* text, int length);
int cmd_xml_delete(const char* text, int length);
int cmd_xml_copy(const char* text, int length);
int cmd_endtag(const char* text, int length);
