#pragma once
// Auto-save: at a fixed interval every modified document is copied into
// the auto-save folder, and a recovery list AUTOSAVE.PRO says which copy
// belongs to which name. A normal exit removes them all, so a recovery list
// found at start-up means the editor did not end normally; the start then
// offers to bring the copies back under their real names.
//
// The recovery list always lives in the per-user settings folder (never in
// the current folder, whatever [set autosave] named for the copies), and it
// is read by the editor itself: names in it are data and never run as
// commands.
//
// Each editor's list and copies are its own: a folder of the settings
// folder's AUTOSAVE (and one of the same name in the copies folder) whose
// lock file it holds locked while it runs. Other editors with the same
// settings folder never offer, take or remove them while it runs.
#include <cstdint>
#include <string>

// This editor's recovery list: the settings folder + "/AUTOSAVE/" + its own
// folder + "/AUTOSAVE.PRO"; empty before its first copy.
std::string autosave_recovery_path();
// flag 1: writes every modified document's copy and the list; flag 0: only
// rewrites the list (it forgets documents that were saved or closed), and
// only when one exists. 0, or -1 when no document is open.
int auto_save_documents(int flag);
// Deletes this editor's copies, lists and folders, with those it took
// from editors that ended (a normal exit).
void remove_autosave_files();
// At start-up with auto-save set: the lists of editors that ended (whose
// lock could be taken) are offered (message 118); on Yes their copies are
// reopened under their names, marked modified. Answered either way they
// become this editor's, removed at its normal exit. A run nobody can answer
// (a batch run) asks nothing and leaves them. The number of documents
// restored.
int offer_crash_recovery();

// The idle check: an auto-save pass once the interval has gone by.
void auto_save_idle_check();
// A document was saved under name, or a modified one was closed: the
// recovery list follows.
void note_document_saved(const std::string& name);
void note_modified_document_closed();

// The tick of the last pass (set by [set autosave] and by each pass).
extern std::uint64_t last_autosave_tick;

// Start state: hooks and option handlers installed.
void init_auto_save();
