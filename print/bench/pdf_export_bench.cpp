// Pages per second converting a 200-page Big5 control-code document to PDF,
// next to LibreOffice converting the same text (as UTF-8 plain text) in the
// same run. The body text is the zh_TW manual corpus (bench/corpus.h): each page
// its own 20 lines of prose. The PDF's text is checked page by page with
// pdftotext first.
//
// paps, which lays out UTF-8 text with Pango into PostScript, runs on the
// same text without the control codes; its rate counts the pages it makes.
//
// Counters: pages_per_second for each; the ratios of Prentis (in process and
// the whole program) to paps are printed after the table. A peer that is
// not installed is skipped.
//
// Then the fixed cost of one export, which a run of many small documents
// (the print program's fuzz target) pays for each: a one-line document to
// PDF, documents per second, in process; and the embedded face of a dense
// page (1,440 different characters): the face file's bytes, the PDF's, and
// the tables in the face file that grow with the glyphs.
#include "bench/bench_support.h"
#include "bench/corpus.h"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "pdf_device.h"
#include "print/tests/embedded_face_file.h"
#include "platform/codec.h"
#include "print_document.h"
#include "run_options.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPages = 200;

// The run's files, removed at exit.
struct WorkDir {
  fs::path path = fs::temp_directory_path() / ("prentis-bench-" + std::to_string(::getpid()));
  WorkDir() { fs::create_directories(path); }
  ~WorkDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

fs::path work_dir() {
  static const WorkDir dir;
  return dir.path;
}

constexpr int kBodyLines = 20;

// The corpus's lines, Big5 and UTF-8 side by side, enough for every page.
struct BodyLines {
  std::vector<std::string> big5, utf8;
};
const BodyLines& body_lines() {
  static const BodyLines lines = [] {
    BodyLines l;
    const bench::Corpus& c = bench::corpus(2u << 20);
    auto split = [](const std::string& text, std::vector<std::string>& out) {
      for (std::size_t at = 0; at < text.size() && out.size() < kPages * kBodyLines;) {
        const std::size_t end = text.find("\r\n", at);
        out.push_back(text.substr(at, end - at));
        at = end + 2;
      }
    };
    split(c.big5, l.big5);
    split(c.traditional_utf8, l.utf8);
    return l;
  }();
  return lines;
}

// 200 pages: a header with a page field, body text, a box table on every
// page; pages end with form feeds.
const std::string& big5_document() {
  static const std::string doc = [] {
    const auto b5 = [](const char* s) { return platform::utf8_to_big5(s); };
    std::string d = b5("~[MT;1000][ML;1000]{UT;年度報告 第~[FPAGE4];頁};") + "\r\n";
    for (int p = 0; p < kPages; ++p) {
      d += b5("~T32;第") + std::to_string(p + 1) + b5("章：控制碼文件的轉換") + "\r\n";
      for (int l = 0; l < kBodyLines; ++l) d += body_lines().big5[static_cast<std::size_t>(p * kBodyLines + l)] + "\r\n";
      d += "\xA2\x7A\xA2\x77\xA2\x77\xA2\x73\xA2\x77\xA2\x77\xA2\x7B\r\n";
      d += "\xA2\x78" + b5("甲乙") + "\xA2\x78" + b5("丙丁") + "\xA2\x78\r\n";
      d += "\xA2\x7C\xA2\x77\xA2\x77\xA2\x72\xA2\x77\xA2\x77\xA2\x7D\r\n";
      if (p + 1 < kPages) d += "\f";
    }
    return d;
  }();
  return doc;
}

fs::path document_file() {
  const fs::path p = work_dir() / "report.txt";
  if (!fs::exists(p)) std::ofstream(p, std::ios::binary) << big5_document();
  return p;
}

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

int run(const std::vector<std::string>& argv) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pages of the PDF whose text pdftotext extracts (every page has text).
int pages_with_text(const fs::path& pdf) {
  const std::string text = output_of("pdftotext -enc UTF-8 '" + pdf.string() + "' -");
  int pages = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto ff = text.find('\f', start);
    std::string page = text.substr(start, ff == std::string::npos ? std::string::npos : ff - start);
    std::erase_if(page, [](char c) { return c == ' ' || c == '\n'; });
    if (page.find("控制碼文件的轉換") != std::string::npos) ++pages;
    if (ff == std::string::npos) break;
    start = ff + 1;
  }
  return pages;
}

void BM_PrentisToPdf(benchmark::State& state) {
  const fs::path in = document_file(), out = work_dir() / "prentis.pdf";
  for (auto _ : state) {
    prentis::RunOptions options;
    prentis::CPrentisDoc doc(nullptr, &options);
    prentis::DevMode a4;  // A4 portrait at 600 dpi, as without a printer
    doc.set_metrics(prentis::page_metrics(a4, 600));
    doc.reset_document_resolution();
    if (!doc.read_print_document(in.string())) state.SkipWithError("the document could not be read");
    std::string error;
    if (!prentis::export_pdf_pages(doc, out, error)) state.SkipWithError(error.c_str());
    if (doc.pages.size() != kPages)
      state.SkipWithError(("wrong page count: " + std::to_string(doc.pages.size())).c_str());
  }
  const int extracted = pages_with_text(out);
  state.counters["pages_with_text"] = extracted;
  if (extracted != kPages) state.SkipWithError("not every page's text extracts");
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(kPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrentisToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// A document read and exported as the print program does it, on A4.
bool export_on_a4(const fs::path& in, const fs::path& out) {
  prentis::RunOptions options;
  prentis::CPrentisDoc doc(nullptr, &options);
  prentis::DevMode a4;
  doc.set_metrics(prentis::page_metrics(a4, 600));
  doc.reset_document_resolution();
  std::string error;
  return doc.read_print_document(in.string()) && prentis::export_pdf_pages(doc, out, error);
}

// One small document after another, as a run of many makes them.
void BM_SmallDocumentsToPdf(benchmark::State& state) {
  const fs::path in = work_dir() / "small.txt", out = work_dir() / "small.pdf";
  std::ofstream(in, std::ios::binary) << platform::utf8_to_big5("一行中文 and a few words\r\n");
  for (auto _ : state)
    if (!export_on_a4(in, out)) state.SkipWithError("the small document could not be exported");
  state.counters["documents_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallDocumentsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A dense page: 40 lines of 36 different characters each.
void BM_DensePageEmbeddedFace(benchmark::State& state) {
  const fs::path in = work_dir() / "dense.txt", out = work_dir() / "dense.pdf";
  {
    std::string text;
    unsigned code = 0xA440;
    for (int line = 0; line < 40; ++line, text += "\r\n")
      for (int i = 0; i < 36; ++i) {
        text += static_cast<char>(code >> 8);
        text += static_cast<char>(code & 0xFF);
        if ((++code & 0xFF) == 0x7F) code += 0x22;
        if ((code & 0xFF) == 0xFF) code += 0x41;
      }
    std::ofstream(in, std::ios::binary) << text;
  }
  for (auto _ : state)
    if (!export_on_a4(in, out)) state.SkipWithError("the dense page could not be exported");
  std::ifstream file(out, std::ios::binary);
  const std::string pdf((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string face = prentis::testing::embedded_face_file(pdf);
  state.counters["pdf_KB"] = static_cast<double>(pdf.size()) / 1000;
  state.counters["face_KB"] = static_cast<double>(face.size()) / 1000;
  std::string tables;
  for (const char* tag : {"glyf", "loca", "hmtx", "vmtx"}) {
    const double kb = static_cast<double>(prentis::testing::face_table(face, tag).size) / 1000;
    state.counters[std::string(tag) + "_KB"] = kb;
    tables += std::string(tables.empty() ? "" : ", ") + tag + " " + bench::fixed(kb, 1) + " KB";
  }
  bench::table_row("| Prentis PDF of a dense page: the embedded face | 1,440 different Big5 characters on one page | in "
                   "process | PDF " + bench::fixed(pdf.size() / 1000.0, 0) + " KB, face file " +
                   bench::fixed(face.size() / 1000.0, 0) + " KB (" + tables + ") | | |");
}
BENCHMARK(BM_DensePageEmbeddedFace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The program itself, start-up included, as LibreOffice is measured.
void BM_PrentisProgramToPdf(benchmark::State& state) {
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "prentis";
  const fs::path in = document_file(), out = work_dir() / "program.pdf";
  ::setenv("SCRIVANE_HOME", (work_dir() / "home").c_str(), 1);
  for (auto _ : state)
    if (run({program.string(), in.string(), "/XP='" + out.string() + "'"}) != 0)
      state.SkipWithError("prentis failed");
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(kPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrentisProgramToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LibreOfficeToPdf(benchmark::State& state) {
  if (run({"sh", "-c", "command -v soffice >/dev/null"}) != 0) {
    state.SkipWithError("soffice is not installed (Debian libreoffice-writer-nogui)");
    return;
  }
  // The same text, codes and all, as UTF-8 plain text.
  const fs::path txt = work_dir() / "report-utf8.txt";
  std::ofstream(txt, std::ios::binary) << platform::big5_to_utf8(big5_document());
  const fs::path profile = work_dir() / "lo-profile";
  int pages = 0;
  for (auto _ : state) {
    if (run({"soffice", "-env:UserInstallation=file://" + profile.string(), "--headless", "--convert-to",
             "pdf", "--outdir", work_dir().string(), txt.string()}) != 0)
      state.SkipWithError("soffice failed");
  }
  const std::string info = output_of("pdfinfo '" + (work_dir() / "report-utf8.pdf").string() + "'");
  if (const auto at = info.find("Pages:"); at != std::string::npos) pages = std::stoi(info.substr(at + 6));
  state.counters["its_pages"] = pages;
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(kPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LibreOfficeToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The document's text as UTF-8, its codes left out and its pages still
// ended by form feeds.
std::string plain_utf8_text() {
  std::string text;
  for (int p = 0; p < kPages; ++p) {
    text += "第" + std::to_string(p + 1) + "章：控制碼文件的轉換\n";
    for (int l = 0; l < kBodyLines; ++l) text += body_lines().utf8[static_cast<std::size_t>(p * kBodyLines + l)] + "\n";
    text += "┌──┬──┐\n│甲乙│丙丁│\n└──┴──┘\n";
    if (p + 1 < kPages) text += "\f";
  }
  return text;
}

void BM_PapsToPostScript(benchmark::State& state) {
  if (run({"sh", "-c", "command -v paps >/dev/null"}) != 0) {
    state.SkipWithError("paps is not installed (Debian paps)");
    return;
  }
  const fs::path txt = work_dir() / "report-plain.txt", ps = work_dir() / "paps.ps";
  std::ofstream(txt, std::ios::binary) << plain_utf8_text();
  for (auto _ : state)
    if (run({"sh", "-c", "exec paps --paper=a4 --font='AR PL UMing TW 12' \"$0\" > \"$1\"", txt.string(),
             ps.string()}) != 0)
      state.SkipWithError("paps failed");
  // Its own page count: the text wraps and breaks by paps' layout.
  const std::string out = output_of("grep -c '^%%Page:' '" + ps.string() + "'");
  const int pages = out.empty() ? 0 : std::stoi(out);
  state.counters["its_pages"] = pages;
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PapsToPostScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  const std::string job = "Prentis PDF, 200 pages (no display, no printer)";
  const std::string corpus = "zh_TW manual corpus, Big5, 200 pages of 20 lines";
  return bench::run_with_ratios(
      argc, argv,
      {{"Prentis PDF pages/s (in process) / paps PostScript", "BM_PrentisToPdf", "BM_PapsToPostScript/iterations:3",
        "pages_per_second", job, corpus, "in process (paps: whole process)", "`paps` PostScript"},
       {"Prentis PDF pages/s (whole program) / paps PostScript", "BM_PrentisProgramToPdf/iterations:3",
        "BM_PapsToPostScript/iterations:3", "pages_per_second", job, corpus, "whole process",
        "`paps` PostScript"},
       {"Prentis small documents to PDF", "BM_SmallDocumentsToPdf/min_time:2.000", "", "documents_per_second",
        "Prentis PDF of a one-line document, one after another (the fixed cost of an export)",
        "one line of Big5 and ASCII", "in process", ""}});
}
