// Runs each test of the program in a process of its own, as the editor
// starts for a user: nothing a test before it left (a first-use cache, a
// key binding, a clipboard, the keyboard layer's state) can hide a fault.
// Given a filter or a listing flag, the program runs as one process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* ONE_TEST = "SCRIVANE_ONE_TEST_PROCESS";

int run_here(int argc, char** argv) {
  QApplication app(argc, argv);
  QFont::insertSubstitution("細明體", "AR PL UMing TW");
  return RUN_ALL_TESTS();
}

// The full names of the program's tests, but disabled ones.
std::vector<std::string> all_tests() {
  std::vector<std::string> names;
  const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < all.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *all.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(j);
      const std::string name = std::string(suite.name()) + "." + test.name();
      if (name.find("DISABLED_") == std::string::npos) names.push_back(name);
    }
  }
  return names;
}

// Runs one test in a new process of this program; its exit status.
int run_in_child(const char* program, const std::string& name) {
  const std::string filter = "--gtest_filter=" + name;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::setenv(ONE_TEST, "1", 1);
    char* const args[] = {const_cast<char*>(program), const_cast<char*>(filter.c_str()), nullptr};
    ::execv("/proc/self/exe", args);
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const bool one_process =
      std::getenv(ONE_TEST) || GTEST_FLAG_GET(list_tests) || std::string(GTEST_FLAG_GET(filter)) != "*";
  if (one_process) return run_here(argc, argv);
  int passed = 0, failed = 0;
  std::string failures;
  for (const std::string& name : all_tests()) {
    std::fflush(stdout);
    if (run_in_child(argv[0], name) == 0) {
      ++passed;
    } else {
      ++failed;
      failures += "  " + name + "\n";
    }
  }
  if (failed > 0) std::printf("Failed, each in its own process:\n%s", failures.c_str());
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
