#pragma once
// The whole command table: every room's rows, gathered where all rooms are
// in reach.

// Empties the command table and adds the rows of each room that owns
// built-in commands; init_command_table then sorts them.
void install_command_rows();
