/*
 * Holds the stack of open blocks; level 0 means none open.
 */
#include "editor/command/block_stack.h"

BlockFrame block_stack[MAX_OPEN_BLOCKS + 1];
int block_level = 0;
