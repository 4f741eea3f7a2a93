/*
 * Answers the print dialogs' questions about printers, papers and trays through CUPS, and turns
 * its media and tray keywords into paper and bin numbers. printer_source() hands out the CUPS
 * implementation unless another source has been installed. Each query asks CUPS anew, copies what
 * it needs into its own strings and frees the CUPS structures before it returns. Papers join two
 * lists: the scheduler's sizes, and the names the queue's PPD gives for the same sizes.
 */
#include "editor/print/printer_list.h"

#include <cups/cups.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "common/print_service.h"
#include "platform/codec.h"

namespace {

// Names from CUPS are UTF-8; the editor shows Big5. A name that has no Big5
// form stays as it is.
std::string to_big5(const char* utf8) {
  if (!utf8) return {};
  const std::string converted = platform::utf8_to_big5(utf8);
  // Converting back shows whether anything was lost: if the result differs from the input, the
  // UTF-8 name is kept.
  return platform::big5_to_utf8(converted) == utf8 ? converted : std::string(utf8);
}

// The device address without any "user:password@" it may carry.
std::string port_of(const cups_dest_t& d) {
  const char* uri = cupsGetOption("device-uri", d.num_options, d.options);
  if (!uri) uri = cupsGetOption("printer-uri-supported", d.num_options, d.options);
  if (!uri) return "cups";
  std::string s = uri;
  const std::size_t scheme = s.find("://");
  if (scheme != std::string::npos) {
    const std::size_t host = scheme + 3;
    const std::size_t at = s.find('@', host);
    const std::size_t slash = s.find('/', host);
    // The part is removed only when the '@' comes before the first slash after the scheme; a later
    // '@' belongs to the path and stays.
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) s.erase(host, at + 1 - host);
  }
  return s;
}

// A paper of a queue's PPD: its name ("FanFoldUS"), the text it is shown
// with ("US Fanfold", in Traditional Chinese where the PPD has that), and
// its size in points.
struct PpdPaper {
  std::string name, text;
  double width = 0, length = 0;
};

// The papers of the PPD the scheduler keeps for a queue; none for a queue
// without one. The scheduler's own list names a paper it has no standard
// name for by its size alone ("custom_377.83x279.4mm_377.83x279.4mm"),
// its PPD by the name and text the driver gave it.
std::vector<PpdPaper> ppd_papers(const std::string& queue) {
  std::string resource = "/printers/";
  // The queue name becomes part of a request path, so bytes other than the listed ones are
  // percent-encoded: a space becomes "%20". The unsigned type keeps bytes from 0x80 up within
  // isalnum's range and at two hex digits.
  for (const unsigned char c : queue) {
    if (std::isalnum(c) || c == '_' || c == '-' || c == '.') {
      resource += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      resource += escaped;
    }
  }
  resource += ".ppd";
  std::FILE* file = std::tmpfile();
  if (!file) return {};
  std::vector<PpdPaper> out;
  if (cupsGetFd(CUPS_HTTP_DEFAULT, resource.c_str(), fileno(file)) == HTTP_STATUS_OK) {
    // cupsGetFd wrote through the descriptor, which leaves the position at the end, so reading has
    // to start over.
    std::rewind(file);
    // Translations are collected apart from the papers, because their lines may come before or
    // after the paper they belong to; they are joined after the loop.
    std::map<std::string, std::string> chinese;  // name: its zh_TW text
    char buffer[1024];
    // "*PaperDimension NAME/TEXT: "W L"" and "*zh_TW.PageSize NAME/TEXT: ..."
    const auto name_and_text = [](std::string_view rest, std::string& name, std::string& text) {
      const std::size_t colon = rest.find(':');
      if (colon == std::string_view::npos) return false;
      const std::string_view option = rest.substr(0, colon);
      const std::size_t slash = option.find('/');
      // Without a slash the whole option is the name and the text stays empty. "FanFoldUS/US
      // Fanfold" splits into "FanFoldUS" and "US Fanfold".
      name = std::string(option.substr(0, slash));
      text = slash == std::string_view::npos ? std::string() : std::string(option.substr(slash + 1));
      return !name.empty();
    };
    while (std::fgets(buffer, sizeof buffer, file)) {
      const std::string_view line(buffer);
      std::string name, text;
      if (line.rfind("*PaperDimension ", 0) == 0) {
        // Both keywords looked for are 16 characters long with their space. The quote's index
        // counts from there, which is why sscanf below adds 16 again to reach the first number.
        const std::string_view rest = line.substr(16);
        const std::size_t quote = rest.find('"');
        PpdPaper paper;
        if (!name_and_text(rest, paper.name, paper.text) || quote == std::string_view::npos ||
            std::sscanf(buffer + 16 + quote + 1, "%lf %lf", &paper.width, &paper.length) != 2)
          continue;
        out.push_back(paper);
      } else if (line.rfind("*zh_TW.PageSize ", 0) == 0 && name_and_text(line.substr(16), name, text) && !text.empty()) {
        chinese[name] = text;
      }
    }
    for (PpdPaper& p : out)
      if (const auto it = chinese.find(p.name); it != chinese.end()) p.text = it->second;
  }
  std::fclose(file);
  return out;
}

// The paper number of a size (hundredths of a millimetre) that has a
// standard name, either way round; 0 when it has none.
int paper_number_of_size(int width, int length) {
  // The second pass tries the size turned round, so A4 lying on its side gives 9 like an upright
  // one. 256 means the standard name has no number in the table, and the search goes on.
  for (const auto& [w, l] : {std::pair{width, length}, std::pair{length, width}})
    if (const pwg_media_t* known = pwgMediaForSize(w, l))
      if (const int number = paper_number_of_media(known->pwg); number != 256) return number;
  return 0;
}

// A paper as the dialogs show it: a scheduler's name for a size of its own
// becomes the PPD's name for it, else the standard name of that size
// either way round (a fanfold's), else its size; its number likewise.
PrinterPaper paper_of(const cups_size_t& size, const char* localized, const std::vector<PpdPaper>& ppd) {
  PrinterPaper p;
  p.width_hundredths_mm = size.width;
  p.length_hundredths_mm = size.length;
  p.number = paper_number_of_media(size.media);
  const std::string media = size.media;
  const bool own_size = media.rfind("custom_", 0) == 0;
  // A localized name that is itself a "custom_" name counts as none, so that a better one is
  // looked for.
  std::string shown = localized && *localized && std::string_view(localized).rfind("custom_", 0) != 0 ? localized : "";
  for (const PpdPaper& paper : ppd) {
    // PPD sizes are in points, 72 to the inch: 1071 points become 37783 hundredths of a
    // millimetre. A difference of up to 50, half a millimetre, still counts as the same paper.
    const auto hundredths = [](double points) { return static_cast<int>(std::lround(points * 2540.0 / 72.0)); };
    if (std::abs(hundredths(paper.width) - size.width) > 50 || std::abs(hundredths(paper.length) - size.length) > 50)
      continue;
    // For a size of the scheduler's own the PPD's name takes precedence; for a standard paper it
    // only fills in a missing text.
    if (own_size || shown.empty()) shown = paper.text.empty() ? paper.name : paper.text;
    if (p.number == 256)
      if (const pwg_media_t* known = pwgMediaForPPD(paper.name.c_str()))
        if (const int number = paper_number_of_media(known->pwg); number != 256) p.number = number;
    // The first PPD paper of this size settles the matter, even if it brought no number.
    break;
  }
  // The size is the last way to a number; if it fails too, the paper keeps 256 and is told apart
  // by its name.
  if (p.number == 256)
    if (const int number = paper_number_of_size(size.width, size.length)) p.number = number;
  if (own_size && shown.empty()) {
    if (const pwg_media_t* known = pwgMediaForSize(size.length, size.width); known && known->ppd) shown = known->ppd;
  }
  if (shown.empty() && own_size) {
    char text[64];
    // The values are hundredths of a millimetre, so 37783 by 27940 shows as "377.83 x 279.40 mm".
    std::snprintf(text, sizeof text, "%.2f x %.2f mm", size.width / 100.0, size.length / 100.0);
    shown = text;
  }
  p.name = to_big5(shown.empty() ? size.media : shown.c_str());
  return p;
}

PrinterEntry entry_of(const cups_dest_t& d) {
  PrinterEntry e;
  e.name = to_big5(d.name);
  // printer_name_of_entry takes this text apart again at " on ", so the two must change together.
  e.entry_text = e.name + " on " + to_big5(port_of(d).c_str());
  return e;
}

class CupsPrinters : public PrinterSource {
 public:
  std::optional<std::string> unreachable_service() override { return print_service::unreachable(); }
  std::vector<PrinterEntry> printers() override {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<PrinterEntry> out;
    for (int i = 0; i < n; ++i)
      if (!dests[i].instance) out.push_back(entry_of(dests[i]));
    cupsFreeDests(n, dests);
    return out;
  }

  std::optional<DefaultPrinter> default_printer() override {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::optional<DefaultPrinter> out;
    // Without a name CUPS gives the default destination. The pointer leads into dests, so the list
    // may be freed only after its last use.
    if (cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests)) {
      DefaultPrinter p;
      p.entry = entry_of(*d);
      if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d)) {
        cups_size_t size;
        if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d, info, CUPS_MEDIA_FLAGS_DEFAULT, &size))
          p.paper = paper_number_of_media(size.media);
        if (ipp_attribute_t* def = cupsFindDestDefault(CUPS_HTTP_DEFAULT, d, info, CUPS_MEDIA_SOURCE))
          if (const char* k = ippGetString(def, 0, nullptr)) p.bin = bin_number_of_source(k, 0);
        cupsFreeDestInfo(info);
      }
      // The printer is returned even when its details could not be read; paper and bin then keep
      // their initial values.
      out = p;
    }
    cupsFreeDests(n, dests);
    return out;
  }

  std::vector<PrinterPaper> papers(const std::string& name, int& current) override {
    std::vector<PrinterPaper> out;
    with_dest(name, [&](cups_dest_t* d, cups_dinfo_t* info) {
      const std::vector<PpdPaper> ppd = ppd_papers(d->name);
      const int n = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, d, info, CUPS_MEDIA_FLAGS_DEFAULT);
      for (int i = 0; i < n; ++i) {
        cups_size_t size;
        if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, d, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size)) continue;
        const char* shown = cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, d, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
        out.push_back(paper_of(size, shown, ppd));
      }
      cups_size_t size;
      // The number comes from paper_of with the same PPD papers, so it agrees with the numbers in
      // the list. No text is passed because the name is not used.
      if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d, info, CUPS_MEDIA_FLAGS_DEFAULT, &size))
        current = paper_of(size, nullptr, ppd).number;
    });
    return out;
  }

  std::vector<PrinterBin> bins(const std::string& name, int& current) override {
    std::vector<PrinterBin> out;
    with_dest(name, [&](cups_dest_t* d, cups_dinfo_t* info) {
      if (ipp_attribute_t* a = cupsFindDestSupported(CUPS_HTTP_DEFAULT, d, info, CUPS_MEDIA_SOURCE))
        for (int i = 0; i < ippGetCount(a); ++i)
          if (const char* k = ippGetString(a, i, nullptr)) out.push_back({k, bin_number_of_source(k, i)});
      if (ipp_attribute_t* def = cupsFindDestDefault(CUPS_HTTP_DEFAULT, d, info, CUPS_MEDIA_SOURCE))
        if (const char* k = ippGetString(def, 0, nullptr)) current = bin_number_of_source(k, 0);
    });
    return out;
  }

 private:
  template <typename F>
  static void with_dest(const std::string& name, F f) {
    // Callers pass the name as shown, in Big5, and CUPS knows the queue by its UTF-8 name.
    cups_dest_t* d = cupsGetNamedDest(CUPS_HTTP_DEFAULT, platform::big5_to_utf8(name).c_str(), nullptr);
    // If the queue or its details cannot be had, f does not run: papers() and bins() return an
    // empty list and leave current as the caller set it.
    if (!d) return;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d)) {
      f(d, info);
      cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, d);
  }
};

CupsPrinters cups_printers;
// Not owned: an installed source must stay alive while it is in use. Null brings back the CUPS
// one.
PrinterSource* installed = nullptr;

}  // namespace

PrinterSource& printer_source() { return installed ? *installed : cups_printers; }
void set_printer_source(PrinterSource* source) { installed = source; }

int paper_number_of_media(const std::string& media) {
  struct Known {
    std::string_view prefix;
    int number;
  };
  // The prefixes end in an underscore so that a longer name does not match a shorter one:
  // "iso_a4_210x297mm" gives 9, but a name starting with "iso_a4-" does not.
  static constexpr Known kKnown[] = {
      {"na_letter_", 1},    {"na_ledger_", 3},        {"na_legal_", 5},         {"na_executive_", 7},
      {"iso_a3_", 8},       {"iso_a4_", 9},           {"iso_a5_", 11},          {"jis_b4_", 12},
      {"jis_b5_", 13},      {"na_fanfold-us_", 39},
  };
  for (const Known& k : kKnown)
    if (media.compare(0, k.prefix.size(), k.prefix) == 0) return k.number;
  return 256;
}

int bin_number_of_source(const std::string& keyword, int index) {
  struct Slot {
    std::string_view keyword;
    int bin;
  };
  static constexpr Slot kSlots[] = {
      {"top", 1}, {"bottom", 2}, {"middle", 3}, {"manual", 4}, {"envelope", 5}, {"auto", 7}, {"large-capacity", 11}, {"main", 15},
  };
  for (const Slot& s : kSlots)
    if (s.keyword == keyword) return s.bin;
  // Numbers from 256 up keep unknown trays clear of the fixed ones and of each other: the one at
  // index 2 gets 258.
  return 256 + index;
}

std::string printer_name_of_entry(const std::string& entry_text) {
  // Text without " on " is taken as the printer's name as it stands.
  const std::size_t on = entry_text.find(" on ");
  return on == std::string::npos ? entry_text : entry_text.substr(0, on);
}
