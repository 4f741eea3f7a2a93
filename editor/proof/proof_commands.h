#pragma once
// The commands around a proof run: adding a word to the selected user list,
// the checker's settings, adding a correction, the one-item suggestion menu
// at the caret, and the variables %WordLen and %Sugest.
#include <string>

int cmd_proof_addword(const char* text, int length);
int cmd_proof_setup(const char* text, int length);
int cmd_proof_addsugest(const char* text, int length);
int cmd_proof_sugestmenu(const char* text, int length);


// The correction the last %Sugest found on a mark (empty: none).
const std::string& suggestion_buffer();

// The dialogs, shown by the front end; null (nothing shown) without one.
// Each returns 1 for OK, 0 when closed otherwise.
extern int (*show_spell_setup_dialog)();
// wrong and right hold the dialog's first texts and, after OK, what it took.
extern int (*show_sugest_dialog)(std::string& wrong, std::string& right);

// %WordLen and %Sugest.
void register_proof_command_variables();
// Binds %InProofer, %WordLen and %Sugest, installs the word look-up of
// [mark word]; the proof state starts empty.
void init_proofreading();
