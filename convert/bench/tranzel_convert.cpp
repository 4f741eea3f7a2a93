// A small program that converts a file through libtranzel.so as a caller
// would: loads the library, reads the file, asks for the size, converts
// into a buffer of that size and writes the result. The benchmark times it
// as a whole process against iconv and opencc.
//
//   tranzel_convert [--one-cpu] [--report] gbtobig5|big5togb|uniconvert IN OUT
//
// uniconvert turns simplified UTF-8 into traditional UTF-8. --one-cpu keeps
// the process on one processor; --report prints the library's start-up
// (loading it and its first conversion, of a few bytes) in microseconds,
// and the peak resident memory before the input was read and at the end (KiB).
// TRANZEL_LIBRARY names another build of the library to load (to compare
// the outputs of two builds).
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Convert = int (*)(const char*, int, char*, int);
using UniConvert = int (*)(const char*, int, char*, int, int, int, int, int);

long peak_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

int fail(const char* what) {
  std::fprintf(stderr, "tranzel_convert: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool one_cpu = false, report = false;
  int a = 1;
  for (; a < argc && argv[a][0] == '-'; ++a) {
    if (std::strcmp(argv[a], "--one-cpu") == 0) one_cpu = true;
    else if (std::strcmp(argv[a], "--report") == 0) report = true;
    else return fail("unknown switch");
  }
  if (argc - a != 3) return fail("usage: tranzel_convert [--one-cpu] [--report] FUNCTION IN OUT");
  const std::string function = argv[a];
  if (one_cpu) {
    cpu_set_t all, one;
    CPU_ZERO(&one);
    if (sched_getaffinity(0, sizeof all, &all) == 0)
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
          CPU_SET(cpu, &one);
          break;
        }
    sched_setaffinity(0, sizeof one, &one);
  }

  const auto start = std::chrono::steady_clock::now();
  const char* other = std::getenv("TRANZEL_LIBRARY");
  const std::filesystem::path so =
      other ? std::filesystem::path(other)
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "libtranzel.so";
  void* lib = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return fail(dlerror());
  auto gb = reinterpret_cast<Convert>(dlsym(lib, function == "big5togb" ? "big5togb" : "gbtobig5"));
  auto uni = reinterpret_cast<UniConvert>(dlsym(lib, "uniconvert"));
  if (!gb || !uni) return fail("the library lacks its exports");
  auto convert = [&](const char* in, int n, char* out, int size) {
    return function == "uniconvert" ? uni(in, n, out, size, 2, 2, 0, 0) : gb(in, n, out, size);
  };
  if (convert("probe", 5, nullptr, 0) <= 0) return fail("the first conversion failed");
  const auto started = std::chrono::steady_clock::now();
  const long peak_before = peak_kib();

  const int fd = open(argv[a + 1], O_RDONLY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return fail("cannot open the input");
  const auto length = static_cast<std::size_t>(st.st_size);
  // The file mapped, as iconv reads its input: no copy of the text.
  void* mapped = length ? mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : nullptr;
  close(fd);
  if (mapped == MAP_FAILED) return fail("cannot read the input");
  const char* in = length ? static_cast<const char*>(mapped) : "";

  const int size = convert(in, static_cast<int>(length), nullptr, 0);
  if (size <= 0) return fail("the size query failed");
  char* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(size)));
  const int made = convert(in, static_cast<int>(length), out, size);
  if (made <= 0) return fail("the conversion failed");
  std::FILE* f = std::fopen(argv[a + 2], "wb");
  // The result without its terminating zero byte.
  if (!f || std::fwrite(out, 1, static_cast<std::size_t>(made - 1), f) != static_cast<std::size_t>(made - 1) ||
      std::fclose(f) != 0)
    return fail("cannot write the output");
  if (report) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(started - start).count();
    std::printf("startup_us %lld\npeak_before_kib %ld\npeak_kib %ld\n", static_cast<long long>(us), peak_before,
                peak_kib());
  }
  std::free(out);
  if (length) munmap(mapped, length);
  return 0;
}
