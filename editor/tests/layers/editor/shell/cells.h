#pragma once
// Points down: allowed.
#include "editor/document/uses_shell.h"
