#pragma once
// Macros that run every n seconds, made by "def *Tn=text". Each record
// keeps its own copy of the text, so redefining or unloading the macro
// never leaves a record pointing at freed text.
#include <cstdint>
#include <string>
#include <string_view>

// Creates, replaces (restarting the period) or, with an empty text,
// removes the timer macro of that period.
void register_timer_macro(int seconds, std::string_view macro_text);
int timer_macro_count();
void clear_timer_macros();
// Runs every due timer macro (not nested, not while one runs).
void run_timer_macros();
// The error a failing timer macro left, shown after the next key.
extern int pending_timer_error;
extern bool in_timer;
