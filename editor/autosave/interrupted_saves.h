#pragma once
// At start-up: the saves in place that a killed editor left cut short
// (their old text kept in the state folder's "saving", see
// editor/document/kept_old_text.h); one whose file holds the whole text it
// was writing was finished, one whose file still holds the old text never
// began, and the copy of either goes without a word. Where a user can answer, each is
// offered: Yes keeps the file as the cut save left it in the state
// folder's "recovered" and puts the old text back into the file; No leaves
// the copy, and the next start asks again. A run nobody can answer names
// the file and where its old text is. The number of files put back.
int offer_interrupted_saves();
