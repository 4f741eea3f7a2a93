#pragma once
// The 3-D frame, caption bar, highlight and separators drawn over the cells
// of a pop-up window or a text-mode menu, from the engine's FrameDecoration.
class QPainter;

// cell_width is w (half a Big5 character), row_height the row band H + G;
// frame_enabled chooses the active or inactive caption colour.
void draw_frame_decorations(QPainter& painter, int cell_width, int row_height, bool frame_enabled);
