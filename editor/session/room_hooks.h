#pragma once
// The calls lower rooms make into rooms above them, wired where every room
// is in reach.

// Points the hooks of the document, the command language, the links and
// the shell at the rooms above them that answer.
void install_room_hooks();
