#pragma once
// Kept for code that still includes the old name: the margins live in
// margins.h.
#include "editor/document/margins.h"
