#include "editor/print/pages.h"
