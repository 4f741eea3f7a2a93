#pragma once
// Connects set options to the settings of the subsystems that own them
// (the text store, the file log, undo, tab stops, word motion).
void install_option_handlers();
