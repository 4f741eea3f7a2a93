#pragma once
// Phonetic lookup: [phon in out option] adds the zhuyin reading glyphs of a
// Big5 text file or removes them; %Phon gives the readings of the character
// at the cursor. The readings come from BIG5PHON.DAT and PHONS.TBL (data
// files, looked for in the settings folder, then the program folder).

int cmd_phon(const char* text, int length);
// Start state: add readings above the lines; binds %Phon.
void init_phonetic();
