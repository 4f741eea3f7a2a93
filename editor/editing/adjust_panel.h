#pragma once
// The choice panel of [adjust]: shows the choices and reads one key (Esc
// when the panel cannot open or no key can come).
int show_adjust_panel();
// Makes [adjust] without an argument ask through the panel.
void install_adjust_panel();
