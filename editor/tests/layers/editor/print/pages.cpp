#include "editor/mail/letters.h"
