// Loaded by the dynamic-library tests.
extern "C" int plugin_add(int a, int b) { return a + b; }
