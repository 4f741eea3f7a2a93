#pragma once
// Where a picture named in a document is looked for, and which folders a
// document may name pictures from.
#include <filesystem>
#include <string_view>
#include <vector>

namespace prentis {

struct PictureLookup {
  // The folder of the document named at start-up; empty when none was.
  std::filesystem::path start_folder;
  // When not empty, only pictures inside these folders are used (spool
  // mode passes its spool folder and the program's own folders). Empty: any
  // picture the user can read.
  std::vector<std::filesystem::path> allowed_folders;
};

// The full path of a picture named `name` (either slash separates folders)
// in a document read from `document_folder`: a bare name is taken in the
// start-up document's folder; when no file is there, the name's file part
// is taken in the document's own folder. Empty when the path lies outside
// the allowed folders (links and ".." are resolved before that check).
std::filesystem::path find_picture_file(std::string_view name,
                                        const std::filesystem::path& document_folder,
                                        const PictureLookup& lookup);

// True when `path`, with its links resolved, lies inside one of `folders`.
bool picture_path_allowed(const std::filesystem::path& path,
                          const std::vector<std::filesystem::path>& folders);

// The folders spool mode allows pictures from: the spool folder, the
// program folder and the settings folder. A picture read from there is
// only ever decoded as a picture, never printed as text.
std::vector<std::filesystem::path> spool_picture_folders(const std::filesystem::path& spool_folder);
// The folders spool mode allows documents, lists and header files from: the
// spool folder and the program folder. Never the settings folder, which
// holds the user's INI files with addresses, passwords and keys.
std::vector<std::filesystem::path> spool_document_folders(const std::filesystem::path& spool_folder);

}  // namespace prentis
