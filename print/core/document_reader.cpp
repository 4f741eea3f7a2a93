// Reading a control-code document into pages: the file pre-pass, the line
// loop with its form feeds and page breaks, headers and footers, list mode.
#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "document_files.h"
#include "document_fonts.h"
#include "line_reader.h"
#include "prentis_files.h"
#include "print_document.h"
#include "printer_settings.h"
#include "run_options.h"
#include "table_border.h"

namespace prentis {

namespace {

void append_error(CPrentisDoc& doc, const std::string& text) {
  if (doc.error_text) *doc.error_text += text;
}

std::string file_name_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The pre-pass on the file's bytes: a trailing form feed followed only by
// blanks and control bytes is cut, a leading form feed gets a blank in front
// (so it still gives an empty first page), and a doubled carriage return
// before a line end becomes an empty line of its own.
std::string prepare_text(std::string bytes) {
  const auto ff = bytes.rfind('\f');
  if (ff != std::string::npos &&
      std::all_of(bytes.begin() + static_cast<long>(ff) + 1, bytes.end(),
                  [](char c) { return static_cast<unsigned char>(c) < '!'; })) {
    bytes.resize(ff);
    bytes += "\r\n";
  }
  if (!bytes.empty() && bytes.front() == '\f') bytes.insert(0, 1, ' ');
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 2 < bytes.size() + 0 && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') {
      out += "\r\n\r\n";
      i += 2;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

void move_line(PrintLine& line, int dx, int dy) {
  line.rect.left += dx, line.rect.right += dx;
  line.rect.top += dy, line.rect.bottom += dy;
}

// A table border line built in the code state of the table line it comes
// from; the running state is left as it was.
std::unique_ptr<PrintLine> border_line(CPrentisDoc& doc, const std::string& text, const CodeState& state,
                                       int x, int y) {
  const CodeState running = doc.state_region->state;
  doc.state_region->state = state;
  auto line = std::make_unique<PrintLine>(x, y);
  build_print_line(*line, doc, text);
  doc.state_region->state = running;
  return line;
}

}  // namespace

bool CPrentisDoc::open_print_document(const std::string& list_or_path) {
  if (!options || !options->list_mode) return read_print_document(list_or_path);
  const ReadFile file = read_document_file(list_or_path, kMaxListFileBytes, allowed_folders());
  if (file.refusal == FileRefusal::CannotOpen) {
    append_error(*this, " ==> <" + list_or_path + "> not found!");
    write_debug_log(*options, list_or_path, LogFound::Missing);
    return false;
  }
  if (file.refusal != FileRefusal::None) {
    append_error(*this, " ==> " + file.error);
    return false;
  }
  std::istringstream list(file.bytes);
  std::string entry;
  bool ok = true;
  while (std::getline(list, entry)) {
    while (!entry.empty() && (entry.back() == '\r' || entry.back() == '\n')) entry.pop_back();
    if (entry.empty()) continue;
    if (entry.size() > 255) entry.resize(255);
    if (!read_print_document(entry)) {
      ok = false;
      break;
    }
    delete_pages();
    if (options->delete_after) delete_run_input(entry);
  }
  if (options->delete_after) delete_run_input(list_or_path);
  return ok;
}

bool CPrentisDoc::read_print_document(const std::string& file) {
  read_cancelled = false;
  read_refused = false;
  // Only a plain file is read, whole and up to a size: a pipe or a device
  // would block or never end. A spooled document, like every file it
  // names, must lie in the spool folder or the program's own folders.
  const bool spooled = options && options->spool_mode;
  ReadFile read = read_document_file(file, kMaxDocumentBytes, allowed_folders());
  if (read.refusal != FileRefusal::None && read.refusal != FileRefusal::CannotOpen) {
    refuse(" ==> " + read.error);
    return false;
  }
  if (read.refusal == FileRefusal::CannotOpen || (read.bytes.empty() && !spooled)) {
    if (spooled) return false;
    append_error(*this, " ==> <" + file + "> not found!");
    if (options) write_debug_log(*options, file, LogFound::Missing);
    return false;
  }
  if (options && !spooled) write_debug_log(*options, file, LogFound::Check);
  document_identity = read.identity;
  // Spool files are read as they are, without the pre-pass.
  std::unique_ptr<std::istream> in = std::make_unique<std::istringstream>(
      spooled ? std::move(read.bytes) : prepare_text(std::move(read.bytes)));

  path = file;
  full_path = full_name(file);
  if (options && !options->display_name.empty()) {
    display_name = options->display_name;
    title = display_name;
    options->display_name.clear();
  } else {
    title = file_name_of(file);
  }

  PageRegion& body = start_body_template();
  int x = body.rect.left, y = body.rect.top;
  current_region = nullptr;
  current_page = nullptr;

  LineReader reader(*in);
  std::unique_ptr<ReadProgress> progress;
  std::string raw;
  long line_no = 0;
  long last_ff_line = -2;
  bool force_new_page = false;
  const bool continue_tables = options && options->table_continuation;
  std::string previous_text;  // the body line last placed, for table borders
  while (true) {
    if (progress) {
      progress->pump();
      if (progress->cancelled()) {
        read_cancelled = true;
        break;
      }
    }
    if (read_refused || !reader.next(raw)) break;
    ++line_no;
    if (line_no > kProgressLines && !progress && host) {
      progress = host->make_progress();
      if (progress) progress->start();
    }
    if (line_no == 1) raw = with_default_code(raw, default_codes);

    std::string rest = std::move(raw);
    bool more = true;
    while (more) {
      std::string segment;
      const std::uint8_t indent = state_region->indent;
      if (indent > 0) segment.assign(indent, ' ');
      segment += rest;
      if (segment.size() > kMaxPrintLine) segment.resize(kMaxPrintLine);
      const auto ff = segment.find('\f');
      bool ends_at_ff = ff != std::string::npos;
      more = false;
      if (ends_at_ff) {
        // The text after the form feed (if any) is the next segment.
        const auto raw_ff = rest.find('\f');
        if (raw_ff != std::string::npos && raw_ff + 1 < rest.size()) {
          rest = rest.substr(raw_ff + 1);
          more = true;
        }
        segment.resize(ff);
      }
      bool skipped = false;
      if (ends_at_ff) {
        skipped = segment.empty() && last_ff_line != line_no - 1;
        last_ff_line = line_no;
      }
      const CodeState snapshot = state_region->state;
      const char snapshot_lead = state_region->lead;
      std::unique_ptr<PrintLine> line;
      const int built_x = x, built_y = y;
      if (!skipped) {
        line = std::make_unique<PrintLine>(x, y);
        std::vector<std::size_t> token_ends;
        build_print_line(*line, *this, segment, &token_ends);
        // A line wider than the page goes on on the next line instead of
        // running off the paper; lines that fit are laid out as they are.
        // The first line of the document is placed at the margins its own
        // codes set (below): it must fit where it will stand.
        const int placed_shift = pages.empty() ? body_rect().left - built_x : 0;
        const std::size_t cut = wrap_point(*line, *this, segment, token_ends, indent, placed_shift);
        if (cut < segment.size()) {
          std::string next = segment.substr(cut);
          if (ends_at_ff) next += '\f' + (more ? rest : std::string());
          rest = std::move(next);
          more = true;
          ends_at_ff = false;
          segment.resize(cut);
          state_region->state = snapshot;
          state_region->lead = snapshot_lead;
          line = std::make_unique<PrintLine>(x, y);
          build_print_line(*line, *this, segment);
        }
      }
      const bool fits = current_region && !force_new_page &&
                        (skipped || current_region->rect.bottom >= line->rect.bottom);
      // A table cut by the page break is closed on this page and opened
      // again on the next.
      std::optional<TableBorder> opening;
      if (!fits && continue_tables && current_region && line && !force_new_page) {
        const TableBorder closing = derive_table_border(previous_text, true);
        if (closing.had_glyph && !current_region->lines.empty()) {
          if (closing.left_corner) {
            y = current_region->lines.back()->rect.top;
            current_region->lines.pop_back();
          }
          auto border = border_line(*this, closing.text, snapshot, x, y);
          current_region->lines.push_back(std::move(border));
        }
        opening = derive_table_border(segment, false);
        if (!opening->had_glyph) opening.reset();
      }
      if (!fits) {
        force_new_page = false;
        auto page = std::make_unique<PrintPage>(static_cast<int>(pages.size()));
        current_page = page.get();
        const Rect r = body_rect();
        for (auto& t : templates) {
          if (t->type != RegionType::Body) continue;
          t->rect = r;
          auto copy = std::make_unique<PageRegion>(*t);
          copy->source = t.get();
          copy->lines.clear();
          copy->rect = r;
          page->regions.push_back(std::move(copy));
        }
        pages.push_back(std::move(page));
        // Templates that header and footer files add while this page's are
        // laid out take their place from the next page on.
        const std::size_t template_count = templates.size();
        for (std::size_t i = 0; i < template_count; ++i) {
          PageRegion* t = templates[i].get();
          if (t->type == RegionType::Body) continue;
          auto copy = std::make_unique<PageRegion>(*t);
          copy->source = t;
          PageRegion& placed = *copy;
          current_page->regions.push_back(std::move(copy));
          layout_header_footer(placed);
        }
        current_region = find_body_region(*current_page);
        x = current_region->rect.left;
        y = current_region->rect.top;
        if (line) {
          // The first page's margins may have been set by this very line.
          if (pages.size() == 1) move_line(*line, x - built_x, y - built_y);
          else move_line(*line, 0, y - line->rect.top);
        }
        auto start = std::make_unique<PrintLine>();
        start->rect = {1, 1, 1, 1};
        start->elements.push_back(std::make_unique<CodeElement>(snapshot, this));
        current_region->lines.push_back(std::move(start));
        if (opening) {
          auto border = border_line(*this, opening->text, snapshot, x, y);
          y = border->rect.bottom;
          current_region->lines.push_back(std::move(border));
          // A row separator is replaced by the opening border.
          if (opening->left_corner) {
            line.reset();
            previous_text.clear();
          } else if (line) {
            move_line(*line, 0, y - line->rect.top);
          }
        }
      }
      if (line) {
        previous_text = segment;
        y = line->rect.bottom;
        current_region->lines.push_back(std::move(line));
      }
      if (ends_at_ff) force_new_page = true;
    }
  }
  if (progress) progress->stop();
  progress.reset();
  reset_code_state(state_region->state, resolution_class);
  state_region->lead = '~';
  select_document_fonts(*this, state_region->state);
  if (read_refused) return false;
  // Cancelled, the pages read so far stay and go on to the hand-offs.
  if (host && !host->hand_off(*this)) return false;
  return true;
}

bool CPrentisDoc::reload_print_document() {
  const std::string file = path;
  delete_pages();
  if (settings) settings->measure_printer();
  reset_document_resolution();
  if (file.empty()) return false;
  return read_print_document(file);
}

void CPrentisDoc::layout_header_footer(PageRegion& region) {
  PageRegion* body = current_page ? find_body_region(*current_page) : nullptr;
  if (!body) return;
  std::vector<std::string> texts;
  if (region.content_kind == 1) {
    const std::string name = region.content.value_or(std::string());
    const ReadFile read = read_document_file(name, kMaxHeaderFileBytes, allowed_folders());
    if (read.refusal == FileRefusal::CannotOpen) return;  // the region stays empty
    if (read.refusal != FileRefusal::None) {
      refuse(" ==> header or footer file " + read.error);
      return;
    }
    const auto origin = origins_.find(region.source);
    if (origin != origins_.end()) {
      if (leads_back(origin->second.named_by, read.identity)) {
        refuse(" ==> header or footer file <" + name + "> leads back to itself or to the document");
        return;
      }
      origin->second.file = read.identity;
    }
    std::istringstream f(read.bytes);
    std::string line;
    while (std::getline(f, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      line = expand_tabs(line);
      if (const auto ff = line.find('\f'); ff != std::string::npos) line.resize(ff);
      if (line.size() > kMaxPrintLine) line.resize(kMaxPrintLine);
      texts.push_back(std::move(line));
    }
  } else {
    texts.push_back(region.content.value_or(std::string()));
  }
  PageRegion* previous = state_region;
  state_region = &region;
  const int left = body->rect.left;
  int y = body->rect.top;
  // Lines that would start below the printable page could never be seen.
  const int printable_bottom = static_cast<int>(metrics().printable_height * dpi_y);
  for (const auto& text : texts) {
    if ((printable_bottom > 0 && y >= printable_bottom) || read_refused) break;
    auto line = std::make_unique<PrintLine>(left, y);
    build_print_line(*line, *this, text);
    y = line->rect.bottom;
    region.lines.push_back(std::move(line));
  }
  state_region = previous;
  const Rect b = body->rect;
  if (region.type == RegionType::Header) {
    region.rect = {b.left, b.top, b.right, y};
    if (region.rect.height() > 0) body->rect.top = y;
    return;
  }
  // The footer sits below the body in the bottom margin; when the margin is
  // too small for it, it is lifted to the printable area's bottom and the
  // body ends above it.
  const int h = y - b.top;
  if (h <= 0) {
    region.rect = {b.left, b.bottom, b.right, b.bottom};
    return;
  }
  int top = b.bottom;
  if (top + h > printable_bottom) top = std::max(b.top, printable_bottom - h);
  for (auto& l : region.lines) move_line(*l, 0, top - b.top);
  region.rect = {b.left, top, b.right, top + h};
  if (body->rect.bottom > top) body->rect.bottom = top;
}

}  // namespace prentis
