/*
 * Converts Big5 text lines into a word processor file, or such a file into text, by running
 * another program. Both directions empty the work folder, then look for a configured command,
 * LibreOffice and pandoc in that order. The first one there gets the job, and its failure does not
 * lead on to the next. The argument words built for it go to finish, the one place that runs a
 * program and writes the target. A Conversion carries the outcome back, with the message of the
 * step that failed.
 */
#include "editor/office/converters.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "editor/links/document_lines.h"
#include "editor/links/main_ini.h"
#include "editor/links/program_runs.h"
#include "editor/office/control_codes.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }

// A path of ours as a word of a program's arguments (which are Big5).
std::string word(const fs::path& p) { return platform::name_from_system(p.string()); }

// Keeps the dot and lowers the letters, so that "A.DOCX" and "a.docx" choose the same format; a
// name without an extension gives an empty string.
std::string lower_extension(const std::string& path) {
  std::string ext = fs::path(platform::name_to_system(path)).extension().string();
  // The cast to unsigned char is needed because tolower is undefined for the negative values a
  // plain char can hold.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// A fresh private folder for one conversion.
fs::path work_folder() {
  const fs::path folder = platform::temp_folder() / "office";
  std::error_code ec;
  // Results have fixed names such as converted.txt, so one left by an earlier run could pass for
  // this run's output when a program ends with code 0 but writes nothing.
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  fs::permissions(folder, fs::perms::owner_all, ec);
  return folder;
}

// A name handed to a program as a word of its own: one that begins with
// "-" gets "./" before it, so that it never reads as an option.
std::string file_word(const std::string& name) { return !name.empty() && name[0] == '-' ? "./" + name : name; }

// The configured command's words with %1 and %2 filled in; empty when none
// is configured. Only the template's own %1 and %2 are replaced: a "%2"
// inside a file name put in for %1 stays as the name has it.
std::vector<std::string> configured_command(ConverterDirection d, const std::string& source, const std::string& target) {
  const std::string command =
      main_ini_string("QXWORD", d == ConverterDirection::ToWord ? "ToWordCommand" : "ToTextCommand");
  // The template is split before the names go in, so a name with blanks stays one argument: "conv
  // %1 %2" with "my text.txt" as source still gives three words.
  std::vector<std::string> words = platform::split_command_line(command);
  for (std::string& w : words) {
    std::string filled;
    for (std::size_t i = 0; i < w.size(); ++i) {
      // A "%" before anything but 1 or 2, or at the end of the word, is copied as it stands.
      if (w[i] == '%' && i + 1 < w.size() && (w[i + 1] == '1' || w[i + 1] == '2')) {
        filled += file_word(w[i + 1] == '1' ? source : target);
        ++i;
      } else {
        filled += w[i];
      }
    }
    w = filled;
  }
  return words;
}

// The second name is looked up only when the first gives no path; an empty result means that
// neither was found.
fs::path installed(const char* a, const char* b = nullptr) {
  fs::path p = tool_path(a);
  if (p.empty() && b) p = tool_path(b);
  return p;
}

std::string html_escaped(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    // Going byte by byte is enough for UTF-8: the bytes of a multibyte character are all 0x80 or
    // above and cannot match these signs.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// Runs argv and takes `produced` as the result when the program ended well
// and left it; the target is then replaced whole.
Conversion finish(Conversion c, const std::vector<std::string>& argv, const fs::path& produced,
                  const std::string& target, platform::LinkTrust trust = platform::LinkTrust::Kernel) {
  // Set before the run, so that a caller can tell a chosen program that failed from having no
  // program at all, and word its message accordingly.
  c.found = true;
  const ProgramRun run = run_program(argv, true);
  if (!run.started) {
    c.reason = c.converter + b5(" 無法啟動：") + platform::utf8_to_big5(run.error);
    return c;
  }
  std::error_code ec;
  if (run.exit_code != 0) {
    c.reason = c.converter + b5(" 轉換失敗（結束碼 ") + std::to_string(run.exit_code) + b5("）");
    return c;
  }
  // Exit code 0 alone does not prove a result, so the file itself must be there. With ec passed, a
  // failed look gives false and does not throw.
  if (!fs::is_regular_file(produced, ec)) {
    c.reason = c.converter + b5(" 沒有產生轉換後的檔案");
    return c;
  }
  std::string bytes;
  std::string error;
  // The result is read whole before the target is touched. A failed read skips the write and
  // leaves error empty, so the message then carries no detail in brackets.
  if (!platform::read_whole_file(produced, bytes) ||
      !platform::write_file_atomically(platform::name_to_system(target), bytes, &error, platform::FileAccess::User,
                                       trust)) {
    c.reason = b5("無法寫入 ") + target;
    if (!error.empty()) c.reason += " (" + platform::name_from_system(error) + ")";
    return c;
  }
  c.ok = true;
  return c;
}

// The one file LibreOffice wrote into out (it names it after its input).
fs::path only_file_in(const fs::path& out) {
  std::error_code ec;
  for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) return it->path();
  return out / "missing";
}

// A user profile inside the work folder keeps this run apart from a LibreOffice the user has open,
// which holds its own profile in use.
std::vector<std::string> libreoffice_words(const fs::path& program, const fs::path& work) {
  return {program.string(), "-env:UserInstallation=file://" + word(work / "profile"), "--headless"};
}

}  // namespace

std::string no_converter_message(ConverterDirection d) {
  return b5(d == ConverterDirection::ToWord ? "沒有可用的 Word 轉換程式：請安裝 LibreOffice 或 pandoc，"
                                              "或在 SCRIVANE.INI 的 [QXWORD] 設定 ToWordCommand"
                                            : "沒有可用的 Word 轉換程式：請安裝 LibreOffice 或 pandoc，"
                                              "或在 SCRIVANE.INI 的 [QXWORD] 設定 ToTextCommand");
}

Conversion convert_text_to_word(const std::vector<std::string>& lines, const std::string& target,
                                platform::LinkTrust trust) {
  Conversion c;
  const fs::path work = work_folder();
  const std::string ext = lower_extension(target);
  // A target "a.DOCX" gives converted.docx, one without an extension converted.doc, so a
  // configured command can tell the wanted format from its %2.
  const fs::path produced = work / ("converted" + (ext.empty() ? std::string(".doc") : ext));

  const fs::path big5_input = work / "_qxword.tmp";
  if (!write_text_lines(word(big5_input), lines)) {
    c.reason = b5("無法寫入暫存檔");
    return c;
  }
  std::vector<std::string> argv =
      configured_command(ConverterDirection::ToWord, word(big5_input), word(produced));
  if (!argv.empty()) {
    const fs::path program = tool_path(argv[0]);
    c.converter = argv[0];
    // A configured program that cannot be found ends the conversion here; the installed tools are
    // not tried in its place.
    if (program.empty()) {
      c.found = true;
      c.reason = b5("找不到轉換程式 ") + argv[0];
      return c;
    }
    argv[0] = program.string();
    return finish(c, argv, produced, target, trust);
  }

  // The installed tools read UTF-8 and know nothing of the control codes.
  std::string utf8;
  // Codes are taken out before the change to UTF-8 because delete_control_codes steps over Big5
  // characters two bytes at a time. The line feed added after every line, the last included, is
  // what the pandoc loop below relies on.
  for (const std::string& l : lines) utf8 += platform::big5_to_utf8(delete_control_codes(l)) + "\n";
  if (const fs::path office = installed("soffice", "libreoffice"); !office.empty()) {
    c.converter = "LibreOffice";
    const fs::path input = work / "_qxword.txt";
    const fs::path out = work / "out";
    fs::create_directories(out);
    platform::write_file_atomically(input, utf8);
    const std::string format = ext == ".docx" ? "docx" : ext == ".odt" ? "odt" : ext == ".rtf" ? "rtf" : "doc";
    std::vector<std::string> words = libreoffice_words(office, work);
    for (const std::string& w : {std::string("--infilter=Text (encoded):UTF8"), std::string("--convert-to"), format,
                                 std::string("--outdir"), word(out), word(input)})
      words.push_back(w);
    c = finish(c, words, only_file_in(out), target, trust);
    return c;
  }
  if (const fs::path pandoc = installed("pandoc"); !pandoc.empty()) {
    c.converter = "pandoc";
    // Read as Markdown, pandoc's default, signs such as "*" or "#" in the text would turn into
    // formatting; as escaped HTML paragraphs they stay text.
    const fs::path input = work / "_qxword.html";
    std::string html = "<html><head><meta charset=\"utf-8\"></head><body>\n";
    std::size_t at = 0;
    while (at < utf8.size()) {
      // The search always finds a line feed, so end + 1 is a valid next start: "a\n\nb\n" is cut
      // at 1, 2 and 4 into "a", an empty paragraph and "b".
      const std::size_t end = utf8.find('\n', at);
      html += "<p>" + html_escaped(utf8.substr(at, end - at)) + "</p>\n";
      at = end + 1;
    }
    html += "</body></html>\n";
    platform::write_file_atomically(input, html);
    // The format is given with -t, so the name of the output does not decide it: for a ".doc"
    // target, converted.doc holds RTF. Without -s that RTF would be a fragment lacking its header.
    const std::string format = ext == ".docx" ? "docx" : ext == ".odt" ? "odt" : "rtf";
    return finish(c, {pandoc.string(), "-s", "-f", "html", "-t", format, "-o", word(produced), word(input)},
                  produced, target, trust);
  }
  // Here found is still false, which makes callers show this reason as the main message.
  c.reason = no_converter_message(ConverterDirection::ToWord);
  return c;
}

Conversion convert_word_to_text(const std::string& source, const std::string& target) {
  Conversion c;
  const fs::path work = work_folder();
  const fs::path produced = work / "converted.txt";
  // A relative name that begins with "-" must not read as an option.
  const std::string input = file_word(source);
  std::vector<std::string> argv = configured_command(ConverterDirection::ToText, source, word(produced));
  if (!argv.empty()) {
    const fs::path program = tool_path(argv[0]);
    c.converter = argv[0];
    if (program.empty()) {
      c.found = true;
      c.reason = b5("找不到轉換程式 ") + argv[0];
      return c;
    }
    argv[0] = program.string();
    return finish(c, argv, produced, target);
  }
  if (const fs::path office = installed("soffice", "libreoffice"); !office.empty()) {
    c.converter = "LibreOffice";
    const fs::path out = work / "out";
    fs::create_directories(out);
    std::vector<std::string> words = libreoffice_words(office, work);
    for (const std::string& w : {std::string("--convert-to"), std::string("txt:Text (encoded):UTF8"),
                                 std::string("--outdir"), word(out), input})
      words.push_back(w);
    return finish(c, words, only_file_in(out), target);
  }
  if (const fs::path pandoc = installed("pandoc"); !pandoc.empty()) {
    c.converter = "pandoc";
    // Without --wrap=none pandoc would fold long paragraphs at its default width, and one
    // paragraph would spread over several lines.
    return finish(c, {pandoc.string(), "-t", "plain", "--wrap=none", "-o", word(produced), input}, produced,
                  target);
  }
  c.reason = no_converter_message(ConverterDirection::ToText);
  return c;
}
