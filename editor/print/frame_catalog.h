#pragma once
// outbox.ini, the catalogue of page-frame pictures (FrameCatalog): section
// "頁框" with "total" and keys "fig1".."figN", each "picture file,display
// name". The pictures lie in the folder "outbox" beside the catalogue.
#include <string>
#include <vector>

struct FrameEntry {
  std::string file;  // picture file name, at most 13 characters
  std::string name;  // display name, at most 19 characters
};

struct FrameCatalog {
  std::vector<FrameEntry> frames;
  std::string picture_folder;  // where the pictures are (Big5 path)
  bool has_total = false;      // the catalogue says how many there are
};

// Reads outbox.ini (settings folder first, then the program folder); an
// empty catalogue when there is none.
FrameCatalog read_frame_catalog();
