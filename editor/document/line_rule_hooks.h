#pragma once
// Protected lines (the rules of [set protectword]): the vertical cursor
// moves step over them and paragraphs leave them out. The rules live with
// the pair colours.
#include "editor/shell/pair_colors.h"
