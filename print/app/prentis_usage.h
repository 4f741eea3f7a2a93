#pragma once
// The print program's answer to --help, from either of its two programs.

namespace prentis {

inline constexpr char kUsage[] =
    "usage: prentis DOCUMENT [/P[n[:m]]] [/XP='out.pdf'] [/FN='name'] [/I='status.ini'] [/ZN='queue'] ...\n"
    "       prentis DOCUMENT /Getpage\n"
    "       prentis DOCUMENT [/G n]\n"
    "       prentis /N='folder' [/NL='list']\n"
    "Lays out a control-code document and prints it (/P, pages n to m), exports it as\n"
    "PDF (/XP), counts its pages into [DOC] pagecount of prentis.ini (/Getpage) or,\n"
    "with no switch or /G, opens it in print preview (from page n).\n"
    "/N= watches a spool folder and prints the files dropped into it.\n";

}  // namespace prentis
