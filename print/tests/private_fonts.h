#pragma once
// A fontconfig of a test's own for the programs it runs (FONTCONFIG_FILE
// names its config()): only the font files of the families it names,
// linked into a folder of the run, so that a test sees a machine with
// Droid Sans Fallback (which fontconfig then prefers for Traditional
// Chinese), one without it, or one without any Chinese face, whatever this
// machine has installed.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "glyph_grid.h"

namespace prentis::testing {

class PrivateFonts {
 public:
  // Faces of this machine the test's fontconfig holds, each with the rest
  // of its file (the whole AR PL UMing collection for "AR PL UMing TW").
  PrivateFonts(const std::filesystem::path& folder, const std::vector<std::string>& families) {
    std::filesystem::create_directories(folder / "fonts");
    for (const std::string& family : families) {
      const std::string file = family_file(family).first;
      if (file.empty()) {
        missing_ = family;
        continue;
      }
      std::error_code ec;
      std::filesystem::create_symlink(file, folder / "fonts" / std::filesystem::path(file).filename(), ec);
    }
    config_ = folder / "fonts.conf";
    std::ofstream(config_) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                           << "<fontconfig>\n  <dir>" << (folder / "fonts").string() << "</dir>\n  <cachedir>"
                           << (folder / "cache").string() << "</cachedir>\n</fontconfig>\n";
  }
  // A family this machine does not have (empty: it has them all).
  const std::string& missing() const { return missing_; }
  const std::filesystem::path& config() const { return config_; }

 private:
  std::filesystem::path config_;
  std::string missing_;
};

}  // namespace prentis::testing
