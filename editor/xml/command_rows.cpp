/*
 * Binds the names of the XML commands and of endtag to the functions that run them, and hands the
 * table out as a span. The table has static storage, so the span stays valid throughout the run,
 * and its length follows the rows by itself.
 */
#include "editor/xml/command_rows.h"

#include "editor/xml/xml_commands.h"

namespace {

const CommandEntry rows[] = {
    {"xml.use", 0, 0, cmd_xml_use},
    {"xml.load", 0, 0, cmd_xml_load},
    {"xml.save", 0, 0, cmd_xml_save},
    {"xml.repeat", 0, 0, cmd_xml_repeat},
    {"xml.get", 0, 0, cmd_xml_get},
    {"xml.getchild", 0, 0, cmd_xml_getchild},
    {"xml.getparent", 0, 0, cmd_xml_getparent},
    {"xml.getnext", 0, 0, cmd_xml_getnext},
    {"xml.count", 0, 0, cmd_xml_count},
    {"xml.root", 0, 0, cmd_xml_root},
    {"xml.tree", 0, 0, cmd_xml_tree},
    {"xml.locate", 0, 0, cmd_xml_locate},
    {"xml.replace", 0, 0, cmd_xml_replace},
    {"xml.insert", 0, 0, cmd_xml_insert},
    {"xml.delete", 0, 0, cmd_xml_delete},
    {"xml.add", 0, 0, cmd_xml_add},
    {"xml.copy", 0, 0, cmd_xml_copy},
    {"endtag", 0, 0, cmd_endtag},
};

}  // namespace

std::span<const CommandEntry> xml_command_rows() { return rows; }
