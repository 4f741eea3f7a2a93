#pragma once
// The user's OnType macro, run after each typed character (installed as the
// typing's after_typing_hook).

// Runs [OnType] when the user defined it; never from inside itself, and
// leaving error_number as it was.
void run_on_type_macro();
