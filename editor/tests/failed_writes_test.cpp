// Every command that writes or moves a file, in a batch run and in a
// headless run, each in a fresh process, against each target it cannot
// write: a read-only and a full file system, a missing folder, a FIFO and
// a folder. Whatever error number the command leaves, the run ends with
// status 1, %Error is set, what it said names the target, the target is
// as it was and the source stays.
#include <gtest/gtest.h>

#include "editor/tests/outcome_runs.h"

namespace {

using namespace outcome_runs;

// A command: its macro with @ for the target, and the files each run's
// folder gets first.
struct WriteCommand {
  const char* name;
  const char* macro;
};

const WriteCommand kCommands[] = {
    {"save NAME", "[e src.txt][save @]"},
    {"copy", "[copy src.txt @]"},
    {"move", "[move mv.txt @]"},
    {"big5togb", "[big5togb src.txt @]"},
    {"gbtobig5", "[gbtobig5 gb.txt @]"},
    {"writeini", "[writeini @,S,K,V]"},
    {"record", "[record @]"},
    {"savemark", "[e src.txt][mark line][savemark @]"},
    {"getimm", "[getimm @]"},
    {"xml.save", "[xml.load src.xml][xml.save @]"},
    {"txttopdf", "[txttopdf src.txt @]"},
    {"txttoword", "[txttoword src.txt @]"},
};

const Target kTargets[] = {Target::ReadOnly, Target::Full, Target::MissingFolder, Target::Fifo, Target::Folder};

// The Big5 text every source holds.
const std::string kText = "\xA4\xA4\xA4\xE5 text\r\n";

// The macro with every "@" replaced by the target.
std::string replaced(std::string macro, const std::string& target) {
  for (std::size_t at; (at = macro.find('@')) != std::string::npos;) macro.replace(at, 1, target);
  return macro;
}

using FailedWrites = FailingTargetsTest;

TEST_F(FailedWrites, EveryWriteOntoEveryFailingTargetFailsTheRunAndSaysWhere) {
  if (!systems_->why_not().empty()) std::printf("only part of the table: %s\n", systems_->why_not().c_str());
  struct Case {
    const WriteCommand* command;
    Target target;
    Mode mode;
    fs::path path;
  };
  std::vector<Case> cases;
  std::vector<Job> runs;
  int n = 0, row = 0;
  for (const WriteCommand& c : kCommands)
    for (Target t : kTargets)
      for (Mode m : {Mode::Batch, Mode::Headless}) {
        if (!in_this_shard(row++) || !systems_->usable(t)) continue;
        Job run;
        run.dir = top_ / ("run" + std::to_string(n++));
        fs::create_directories(run.dir);
        put_file(run.dir / "src.txt", kText);
        put_file(run.dir / "mv.txt", kText);
        put_file(run.dir / "gb.txt", "\xD6\xD0\xCE\xC4\r\n");
        put_file(run.dir / "src.xml", "<a>x</a>\r\n");
        put_file(run.dir / "doc.txt", kText);
        // A document stays open whatever the command closes.
        run.files = {"doc.txt"};
        // A converter that writes its second argument, as a Word
        // converter would: the failure is the target's alone.
        put_file(run.dir / "conv.sh", "#!/bin/sh\nprintf 'doc' > \"$2\"\n");
        fs::permissions(run.dir / "conv.sh", fs::perms::owner_all);
        put_file(run.dir / "home" / "SCRIVANE.INI",
                   "[QXWORD]\r\nToWordCommand=" + (run.dir / "conv.sh").string() + " %1 %2\r\n");
        const fs::path target = systems_->target(t, run.dir, std::string(c.name).substr(0, 4) + ".out");
        run.label = std::string("[") + c.name + "] " + mode_name(m) + " onto a " + target_name(t);
        run.mode = m;
        run.macro = replaced(c.macro, target.string());
        cases.push_back({&c, t, m, target});
        runs.push_back(std::move(run));
      }
  const std::vector<Ended> ran = run_all(runs);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Ended& r = ran[i];
    SCOPED_TRACE(runs[i].label + "\nmacro: " + runs[i].macro + "\nsaid:\n" + r.err + "\nprinted:\n" + r.out);
    EXPECT_EQ(r.status, 1);
    if (c.mode == Mode::Headless) {
      EXPECT_TRUE(r.error_set()) << "%Error is not set";
    }
    EXPECT_NE(r.err.find(c.path.string()), std::string::npos) << "the target is not named";
    EXPECT_TRUE(systems_->untouched(c.target, c.path));
    EXPECT_EQ(file_bytes(runs[i].dir / "src.txt"), kText);
    EXPECT_EQ(file_bytes(runs[i].dir / "mv.txt"), kText) << "the source of a move that failed is gone";
  }
}

}  // namespace
