// Inside a room the units may not include each other in a loop.
#include "editor/shell/rows.h"
