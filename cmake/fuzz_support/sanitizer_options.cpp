// Linked into every fuzz program. The address sanitizer holds freed memory
// back (256 MB by default) to catch late uses of it; a fuzz program frees
// several megabytes an input, so with the default nearly every allocation
// lands on fresh pages and page faults take half the run. 32 MB still
// spans many inputs, so a use of memory freed within an input, or by the
// input before, is caught as before.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }
