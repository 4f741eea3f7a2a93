#pragma once
// The sound commands: [playwav], [play] and [playnext], [sound], [mdelay].
// Everything sounds through the host (a silent sink in tests and batch
// runs) and nothing sounds while the option SOUND is off.

// [playwav (name) (wait)]; code passes a file name with length -1 and the
// sound plays without waiting.
int cmd_playwav(const char* text, int length);
// [play music] resets the music state first; [playnext music] goes on.
int cmd_playnext(const char* text, int length);
// [sound (duration) frequency(/duration),...]
int cmd_sound(const char* text, int length);
// [mdelay n]: n milliseconds during which the editor does nothing else.
int cmd_mdelay(const char* text, int length);

// The sound state at program start.
void init_sound_commands();
