/*
 * Keeps the one record that writers and painter share by reference.
 */
#include "frame_decoration.h"

namespace {
FrameDecoration g_decoration;
}

FrameDecoration& frame_decoration() { return g_decoration; }

void clear_frame_decoration() { g_decoration = FrameDecoration{}; }
