#pragma once
// Whether typing inserts or replaces; the undo journal records it with
// every step and puts it back.

extern bool replace_mode;
void set_replace_mode(bool on);
