#pragma once
#include "editor/shell/columns.h"
