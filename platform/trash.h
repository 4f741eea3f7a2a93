#pragma once
// The user's trash, as the desktops keep it (the freedesktop.org trash
// rules): a file or folder moved there keeps its bytes under a name of the
// trash's own, and an info file beside it says where it was and when it
// went, so that a file manager can put it back.
//
// The home trash is $XDG_DATA_HOME/Trash (~/.local/share/Trash), made when
// missing, with its files/ and info/ folders, as folders of the user's
// alone (0700). A file on another file system goes to the trash at the top
// of that file system: $topdir/.Trash/$uid when the administrator made
// .Trash (a real folder, no link, sticky), else $topdir/.Trash-$uid; either
// is used only as a real folder of the user's that no one else may write,
// and made only there. Nothing is ever copied across file systems, and no
// folder is made anywhere else: where no such trash can be had, nothing
// moves and the reason says why.
#include <filesystem>
#include <string>

namespace platform {

// Moves path (its last part taken as it stands: a link goes, not what it
// names) to the user's trash. False, with nothing moved and reason set
// (naming the folder at fault, in the system's form), when it cannot.
bool move_to_trash(const std::filesystem::path& path, std::string& reason);

}  // namespace platform
