// Compiles the dictionaries of an install folder from their Big5 sources
// (english.com, english.odb, phrase.db, train.lst and the texts it names):
// the same builders the library exports, run once at build time.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "checker/orthel.h"
#include "checker/src/corpus.h"
#include "checker/src/errors.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orthel_mkdata <install folder>\n");
    return 2;
  }
  // A build reports on its error stream; it never waits for a click.
  orthel::set_data_error_presenter(nullptr);
  // The install folder name is limited to 127 bytes; working inside it
  // keeps the build independent of how deep the build folder lies.
  if (chdir(argv[1]) != 0 || SetZephlintPath(".") == 0) {
    std::fprintf(stderr, "orthel_mkdata: cannot work in %s\n", argv[1]);
    return 1;
  }
  auto step = [](const char* what, bool ok) {
    if (!ok) std::fprintf(stderr, "orthel_mkdata: %s failed, error %d\n", what, GetBIG5CheckError());
    return ok;
  };
  if (!step("english.dct", CreateEnglishDB() == 1)) return 1;
  if (!step("phrase.dct", CreatePhraseDB() == 1)) return 1;
  if (!step("empty corpus", orthel::write_empty_corpus() == 0)) return 1;
  if (!step("start", InitBIG5Check() == 1)) return 1;
  // Training counts from zero: drop the counts of an earlier run.
  std::filesystem::path folder(".");
  std::error_code ec;
  std::filesystem::remove(folder / "corpus.map", ec);
  if (!step("corpus", CreateCorpusDB() == 1)) return 1;
  ExitBIG5Check();
  // The raw counts and the full score matrix (87 MB) are only build steps;
  // CreateCorpusDB makes them again from train.lst.
  std::filesystem::remove(folder / "corpus.map", ec);
  std::filesystem::remove(folder / "corpus.db", ec);
  return 0;
}
