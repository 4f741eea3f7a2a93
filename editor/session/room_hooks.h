#pragma once
// The calls lower rooms make into rooms above them, wired where every room
// is in reach.

// Points the typing's hook at the OnType macro, the command language's
// screen hooks at the shell, the document's hooks at the links, and the
// links' file hooks at the listings, the auto-save and backups, the file
// dialogs and the proofreader.
void install_room_hooks();
