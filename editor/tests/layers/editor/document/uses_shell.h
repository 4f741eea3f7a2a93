#pragma once
// Points up: the document may not read the shell.
#include "editor/shell/cells.h"
#include "editor/core/errors.h"
// Qt belongs in qt/ folders only.
#include <QString>
// Every spelling that names the same file points up as well.
#include <editor/shell/cells.h>
#include "../shell/cells.h"
#include "editor/links/../shell/cells.h"
