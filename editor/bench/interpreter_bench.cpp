// Interpreter speed in bracket commands per second: a loop of assignments
// and conditions, a loop of string work that reads its results from the
// system variables (%Len, %Found, %String), and a macro that edits every
// line of a large document. Then the loops as a whole process, against
// the same loops in Vim script: the first both as the legacy kind and as a
// Vim9 compiled function, the string work as a Vim9 function; string work
// on Big5 text that joins two texts on every pass, and string work on a
// user's own short ASCII text that keeps %String through a quoted
// assignment, both programs kept to one core, with their peak memory.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/zh_tw_text.h"

#include "editor/command/interpreter.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/session/engine_session.h"
#include "editor/session/headless_host.h"
#include "editor/links/document_links.h"

namespace {

void run_counted(benchmark::State& state, const std::string& macro, void (*prepare)()) {
  HeadlessHost host;
  set_editor_host(&host);
  std::uint64_t commands = 0;
  for (auto _ : state) {
    state.PauseTiming();
    init_engine('E');
    if (prepare) prepare();
    const std::uint64_t before = bracket_commands_run;
    state.ResumeTiming();
    if (execute_macro_text(macro.data(), static_cast<int>(macro.size())) != 0) state.SkipWithError("macro failed");
    state.PauseTiming();
    commands += bracket_commands_run - before;
    shutdown_engine();
    state.ResumeTiming();
  }
  state.counters["commands_per_second"] =
      benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
  set_editor_host(nullptr);
}

// A million passes: i goes up, and s down, as long as the condition holds
// (it never does once s is below 0).
const std::string LOOP_MACRO =
    "[%i=0][%s=0][repeat 1000000][%i=%i+1][if %i > 500000 && %s >= 0][%s=%s+2][else][%s=%s-1][end][end]";

void BM_RepeatLoopOfAssignmentsAndConditions(benchmark::State& state) {
  run_counted(state, LOOP_MACRO, nullptr);
}
BENCHMARK(BM_RepeatLoopOfAssignmentsAndConditions)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same million passes as a macro file lays them out: on lines,
// indented, with a comment, the inner work in a nested loop.
const std::string LAID_OUT_LOOP_MACRO =
    "[%i=0][%s=0]\n"
    "[repeat 1000]\n"
    "  [repeat 1000]  ;; the inner loop\n"
    "    [%i=%i+1]\n"
    "    [if %i > 500000 && %s >= 0]\n"
    "      [%s=%s+2]\n"
    "    [else]\n"
    "      [%s=%s-1]\n"
    "    [end]\n"
    "  [end]\n"
    "[end]\n";

void BM_RepeatLoopLaidOutOnLines(benchmark::State& state) { run_counted(state, LAID_OUT_LOOP_MACRO, nullptr); }
BENCHMARK(BM_RepeatLoopLaidOutOnLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// A million passes of string work, each result read from its system
// variable: a length, a search and whether it found, a piece of the text.
const std::string STRING_LOOP_MACRO =
    "[%s=\"Scrivane,macro,string,work\"][%w=\"string\"][%n=0][%t=\"\"]"
    "[repeat 1000000]"
    "[strlen %s][%n=%n+%Len]"
    "[strstr %s %w][if %Found][%n=%n+%Len][end]"
    "[strleft %s 8][%t=%String]"
    "[end]";

void BM_StringWorkLoop(benchmark::State& state) { run_counted(state, STRING_LOOP_MACRO, nullptr); }
BENCHMARK(BM_StringWorkLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

void make_large_document() {
  Document* doc = load_document(".big");
  const std::string text = "a line of text that the macro edits";
  for (int i = 1; i < 100000; ++i) append_line(*doc, text.data(), static_cast<int>(text.size()));
  seek_line(*doc, 0);
  switch_document(doc);
}

void BM_EditEveryLineOf100000(benchmark::State& state) {
  const std::string macro = "[top][repeat 99999][end line]'!'[down][end][end line]'!'";
  run_counted(state, macro, make_large_document);
}
BENCHMARK(BM_EditEveryLineOf100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The loop as a whole process: our editor without a window running it from
// a macro file, and vim running it from a script.
void run_loop_process(benchmark::State& state, const std::vector<std::string>& args) {
  const std::vector<std::string> env = bench::scrivane_environment();
  if (bench::run_quietly(args, env) != 0) {
    state.SkipWithError(("did not run: " + args[0]).c_str());
    return;
  }
  for (auto _ : state) bench::run_quietly(args, env);
}

std::string loop_file(const std::string& name, const std::string& text) {
  const std::string path = (bench::scratch_folder() / name).string();
  bench::write_file(path, text);
  return path;
}

void BM_ScrivaneMacroLoopProcess(benchmark::State& state) {
  run_loop_process(state, {bench::scrivane_program().string(), "--headless", loop_file("loop.mac", LOOP_MACRO),
                           loop_file("empty.txt", "")});
}

void BM_VimLegacyLoopProcess(benchmark::State& state) {
  const std::string script =
      "let i = 0\nlet s = 0\nwhile i < 1000000\n  let i += 1\n  if i > 500000 && s >= 0\n    let s += 2\n"
      "  else\n    let s -= 1\n  endif\nendwhile\nqall!\n";
  run_loop_process(state, {"vim", "-es", "-u", "NONE", "-i", "NONE", "-N", "-S", loop_file("legacy.vim", script)});
}

void BM_Vim9LoopProcess(benchmark::State& state) {
  const std::string script =
      "vim9script\ndef Loop()\n  var i = 0\n  var s = 0\n  while i < 1000000\n    i += 1\n"
      "    if i > 500000 && s >= 0\n      s += 2\n    else\n      s -= 1\n    endif\n  endwhile\nenddef\n"
      "Loop()\nqall!\n";
  run_loop_process(state, {"vim", "-es", "-u", "NONE", "-i", "NONE", "-N", "-S", loop_file("vim9.vim", script)});
}

void BM_ScrivaneStringLoopProcess(benchmark::State& state) {
  run_loop_process(state, {bench::scrivane_program().string(), "--headless",
                           loop_file("strings.mac", STRING_LOOP_MACRO), loop_file("empty.txt", "")});
}

void BM_Vim9StringLoopProcess(benchmark::State& state) {
  const std::string script =
      "vim9script\ndef Loop()\n  var s = 'Scrivane,macro,string,work'\n  var w = 'string'\n  var n = 0\n"
      "  var t = ''\n  for _ in range(1000000)\n    n += len(s)\n    var p = stridx(s, w)\n"
      "    if p >= 0\n      n += p + 1\n    endif\n    t = strpart(s, 0, 8)\n  endfor\nenddef\n"
      "Loop()\nqall!\n";
  run_loop_process(state, {"vim", "-es", "-u", "NONE", "-i", "NONE", "-N", "-S", loop_file("strings.vim", script)});
}

// String work on Big5 text, a million passes: a length, a search and
// where it found, a piece of the text from its fifth byte (whole
// characters), and that piece joined with the word searched for.
const std::string big5_text = bench::big5("繁體中文的文書處理，巨集處理字串"), big5_word = bench::big5("巨集");

std::string big5_string_loop_macro() {
  return "[%s=\"" + big5_text + "\"][%w=\"" + big5_word + "\"][%n=0][%t=\"\"][%c=\"\"]"
         "[repeat 1000000]"
         "[strlen %s][%n=%n+%Len]"
         "[strstr %s %w][if %Found][%n=%n+%Len][end]"
         "[strmiddle %s 5 8][%t=%String]"
         "[%c=\"%t%w\"]"
         "[end]";
}

void BM_ScrivaneBig5StringLoopProcess(benchmark::State& state) {
  bench::time_process(state,
                      bench::on_one_core({bench::scrivane_program().string(), "--headless",
                                          loop_file("big5strings.mac", big5_string_loop_macro()),
                                          loop_file("empty.txt", "")}),
                      bench::scrivane_environment(), [] {});
}

void BM_Vim9Big5StringLoopProcess(benchmark::State& state) {
  const std::string script =
      "vim9script\ndef Loop()\n  var s = '" + big5_text + "'\n  var w = '" + big5_word +
      "'\n  var n = 0\n  var t = ''\n  var c = ''\n  for _ in range(1000000)\n    n += len(s)\n"
      "    var p = stridx(s, w)\n    if p >= 0\n      n += p + 1\n    endif\n    t = strpart(s, 4, 8)\n"
      "    c = t .. w\n  endfor\nenddef\nLoop()\nqall!\n";
  bench::time_process(state,
                      bench::on_one_core({"vim", "-es", "-u", "NONE", "-i", "NONE", "-N", "--cmd",
                                          "set encoding=latin1", "-S", loop_file("big5strings.vim", script)}),
                      bench::scrivane_environment(), [] {});
}

// The string built-ins on a user's own short ASCII text, a million
// passes, each result read back: a piece of the text kept in a variable
// through a quoted %String, its length, and a search. Both programs on one
// core, and both must come to the same n.
const std::string own_text_loop_macro =
    "[%t='abcdefghij'][%n=0][%u='']"
    "[repeat 1000000][strmiddle %t 2 6][%u='%String'][strlen %u][%n=%n+%Len][strstr %t fgh][%n=%n+%Found][end]";

std::string own_text_loop_vim9(const std::string& result_file) {
  return "vim9script\ndef Loop(): number\n  var t = 'abcdefghij'\n  var n = 0\n  var u = ''\n"
         "  for _ in range(1000000)\n    u = strpart(t, 1, 6)\n    n += strlen(u)\n"
         "    n += stridx(t, 'fgh') >= 0 ? 1 : 0\n  endfor\n  return n\nenddef\n"
         "writefile([string(Loop())], '" + result_file + "')\nqall!\n";
}

// The n a run of either program came to ("" when it gave none): the
// editor prints its variables, Vim writes the number to a file.
std::string own_text_loop_result(const std::vector<std::string>& args, const std::string& result_file) {
  const std::string out = (bench::scratch_folder() / "own_text_out.txt").string();
  if (bench::run_measured(args, bench::scrivane_environment(), out).status != 0) return "";
  std::ifstream printed(result_file.empty() ? out : result_file);
  std::string line;
  while (std::getline(printed, line)) {
    if (result_file.empty() && line.rfind("%n=", 0) == 0) return line.substr(3);
    if (!result_file.empty()) return line;
  }
  return "";
}

void BM_ScrivaneOwnTextLoopProcess(benchmark::State& state) {
  const auto args = bench::on_one_core({bench::scrivane_program().string(), "--headless",
                                        loop_file("own_text.mac", own_text_loop_macro), loop_file("empty.txt", "")});
  const std::string result_file = (bench::scratch_folder() / "own_text_vim9.txt").string();
  const std::string n = own_text_loop_result(args, "");
  const std::string vim_n = own_text_loop_result(
      {"vim", "-es", "-u", "NONE", "-i", "NONE", "-N", "-S", loop_file("own_text.vim", own_text_loop_vim9(result_file))},
      result_file);
  if (n.empty() || n != vim_n) {
    state.SkipWithError(("not the same result: n=" + n + ", Vim9 " + vim_n).c_str());
    return;
  }
  bench::time_process(state, args, bench::scrivane_environment(), [] {});
}

void BM_Vim9OwnTextLoopProcess(benchmark::State& state) {
  const std::string result_file = (bench::scratch_folder() / "own_text_vim9.txt").string();
  bench::time_process(state,
                      bench::on_one_core({"vim", "-es", "-u", "NONE", "-i", "NONE", "-N", "-S",
                                          loop_file("own_text.vim", own_text_loop_vim9(result_file))}),
                      bench::scrivane_environment(), [] {});
}

BENCHMARK(BM_ScrivaneOwnTextLoopProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_Vim9OwnTextLoopProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_ScrivaneBig5StringLoopProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Vim9Big5StringLoopProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ScrivaneStringLoopProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Vim9StringLoopProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ScrivaneMacroLoopProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_VimLegacyLoopProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Vim9LoopProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  const std::string job = "Macro loop, `i` up and `s` down", work = "1,000,000 passes", mode = "whole process";
  return bench::run_with_ratios(
      argc, argv,
      {{"scrivane macro loop / Vim9 def", "BM_ScrivaneMacroLoopProcess/iterations:5",
        "BM_Vim9LoopProcess/iterations:5", "", job, work, mode, "Vim9 compiled `def`"},
       {"scrivane macro loop / Vim legacy script", "BM_ScrivaneMacroLoopProcess/iterations:5",
        "BM_VimLegacyLoopProcess/iterations:1", "", job, work, mode, "Vim legacy script"},
       {"scrivane string loop / Vim9 def", "BM_ScrivaneStringLoopProcess/iterations:5",
        "BM_Vim9StringLoopProcess/iterations:5", "",
        "Macro loop of string work: [strlen], [strstr], [strleft], results read from %Len, %Found, %String", work,
        mode, "Vim9 compiled `def`"},
       {"scrivane Big5 string loop, one core / Vim9 def", "BM_ScrivaneBig5StringLoopProcess/iterations:5",
        "BM_Vim9Big5StringLoopProcess/iterations:5", "",
        "Macro loop of string work on Big5 text: [strlen], [strstr], [strmiddle], and `[%c=\"%t%w\"]` joining two "
        "texts",
        work, "whole process, one core", "Vim9 compiled `def`", "peak_MiB"},
       {"scrivane own-text string loop, one core / Vim9 def", "BM_ScrivaneOwnTextLoopProcess/iterations:7",
        "BM_Vim9OwnTextLoopProcess/iterations:7", "",
        "Macro loop of string work on the user's own text `abcdefghij`: [strmiddle], `[%u='%String']`, [strlen], "
        "[strstr], results read from %Len, %Found (the same n checked)",
        work, "whole process, one core", "Vim9 compiled `def`", "peak_MiB"}});
}
