// Shared by the test programs whose windows load fonts (linked into each).
// fontconfig keeps caches for the life of the process, which the leak
// checker of the sanitizer build would report at exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}
