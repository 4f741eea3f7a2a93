#pragma once
// Connects the set options that govern reading and writing files to the
// settings the text store and the file log follow.
void install_file_option_handlers();
