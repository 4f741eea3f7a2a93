#include "editor/print/printer_list.h"

#include <cups/cups.h>

#include <cstring>
#include <string_view>

#include "common/print_service.h"
#include "platform/codec.h"

namespace {

// Names from CUPS are UTF-8; the editor shows Big5. A name that has no Big5
// form stays as it is.
std::string to_big5(const char* utf8) {
  if (!utf8) return {};
  const std::string converted = platform::utf8_to_big5(utf8);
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
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) s.erase(host, at + 1 - host);
  }
  return s;
}

PrinterEntry entry_of(const cups_dest_t& d) {
  PrinterEntry e;
  e.name = to_big5(d.name);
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
      out = p;
    }
    cupsFreeDests(n, dests);
    return out;
  }

  std::vector<PrinterPaper> papers(const std::string& name, int& current) override {
    std::vector<PrinterPaper> out;
    with_dest(name, [&](cups_dest_t* d, cups_dinfo_t* info) {
      const int n = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, d, info, CUPS_MEDIA_FLAGS_DEFAULT);
      for (int i = 0; i < n; ++i) {
        cups_size_t size;
        if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, d, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size)) continue;
        PrinterPaper p;
        const char* shown = cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, d, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
        p.name = to_big5(shown && *shown ? shown : size.media);
        p.number = paper_number_of_media(size.media);
        p.width_hundredths_mm = size.width;
        p.length_hundredths_mm = size.length;
        out.push_back(p);
      }
      cups_size_t size;
      if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d, info, CUPS_MEDIA_FLAGS_DEFAULT, &size))
        current = paper_number_of_media(size.media);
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
    cups_dest_t* d = cupsGetNamedDest(CUPS_HTTP_DEFAULT, platform::big5_to_utf8(name).c_str(), nullptr);
    if (!d) return;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d)) {
      f(d, info);
      cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, d);
  }
};

CupsPrinters cups_printers;
PrinterSource* installed = nullptr;

}  // namespace

PrinterSource& printer_source() { return installed ? *installed : cups_printers; }
void set_printer_source(PrinterSource* source) { installed = source; }

int paper_number_of_media(const std::string& media) {
  struct Known {
    std::string_view prefix;
    int number;
  };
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
  return 256 + index;
}

std::string printer_name_of_entry(const std::string& entry_text) {
  const std::size_t on = entry_text.find(" on ");
  return on == std::string::npos ? entry_text : entry_text.substr(0, on);
}
