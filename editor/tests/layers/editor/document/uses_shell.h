#pragma once
// Points up: the document may not read the shell.
#include "editor/shell/cells.h"
#include "editor/core/errors.h"
// Qt belongs in qt/ folders only.
#include <QString>
