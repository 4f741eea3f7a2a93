#pragma once
// The grid of character cells everything in the edit window is made of. A
// cell is two bytes: the character byte, then the attribute (low nibble the
// foreground palette index, high nibble the background). A Big5 character
// takes two cells, lead byte first. Writers write into the work cells;
// refresh_screen hands them to the painter, which repaints only the rows
// that changed. Writers that must show at once draw to the display cells.
#include <cstdint>
#include <string>

constexpr int MAX_GRID_ROWS = 128;
constexpr int MAX_GRID_COLUMNS = 256;
constexpr int CELL_BUFFER_BYTES = MAX_GRID_ROWS * MAX_GRID_COLUMNS * 2;

struct CellScreen {
  int top = 0, left = 0, bottom = 0, right = 0;  // the whole grid
  int columns = 0, rows = 0;   // wider than a byte: 256 columns must fit
  int size_bytes = 0;          // rows x columns x 2
  int row_offset[MAX_GRID_ROWS] = {};
  unsigned char* display_cells = nullptr;
  unsigned char* draw_target = nullptr;
};
extern CellScreen cell_screen;

// Status geometry of the current text window.
struct StatusGeometry {
  int message_row = 0, status_row = 0, third_row = 0;
  int status_width = 0, status_quarter = 0;
};
extern StatusGeometry status_geometry;

// Colour items: attribute in the low byte; bit 15 marks an item a set
// option gave before the screen started (the defaults leave it once).
constexpr int COLOR_ITEM_COUNT = 12;
constexpr int COLOR_ITEM_USER_MARK = 0x8000;
extern int color_items[COLOR_ITEM_COUNT];
extern int is_color;
extern int font_size_mode;

// The grid and font metrics the painter draws with; the front end reads
// them when it fits the frame to the grid, the caret sets its pixel size.
struct ScreenMetrics {
  int columns = 76, rows = 23;
  std::uint16_t font_width = 16, font_height = 16;
  std::uint16_t pair_width = 16, char_height = 16;  // W and H, always even
  std::uint16_t caret_width = 8, caret_height = 2;
  std::uint16_t line_gap = 2;                       // G
  std::string face = "\xB2\xD3\xA9\xFA\xC5\xE9";    // 細明體 (Big5)
};
extern ScreenMetrics screen_metrics;

// The parts drawn on the grid (pop-ups, caret, status line, text windows)
// sit above it; the grid's start, resize, release and refresh reach them
// through these. screen_parts.cpp gives them their values, so that no
// program or test can start a grid without them.
struct CellScreenHooks {
  // A new grid: every part back to its start state, the grid sized to
  // columns x rows (set_grid_size) on the way.
  void (*start)(int columns, int rows);
  // The work cells are let go: the pop-ups over them close.
  void (*release)();
  // The grid changed size: the text windows are laid out on it again.
  void (*resized)();
  // Before the work cells are shown: the other pane of a split takes the
  // current line's edit. After: the light bar and the frame title.
  void (*before_show)();
  void (*after_show)();
};
extern CellScreenHooks cell_screen_hooks;

// The work cells are allocated at the largest grid (128 x 256), so a grid
// that grows never outruns them; the display cells have the same size.
void init_cell_screen(int columns, int rows);
void free_work_cells();
// Commands that need cells (pop-ups, panes) in a run without a window get
// an 80 x 25 grid.
void ensure_cell_screen();
// Changes the grid size (clamped to 256 x 128, at least 1 x 1) and clears
// the display cells; the work cells keep their bytes.
void set_grid_size(int columns, int rows);

unsigned char* cell_address(int row, int column);
int is_drawing_to_display();
unsigned char* draw_to_display();
void set_draw_target(unsigned char* previous);

// Writers. Every writer clips to the grid: cells outside it are not written.
void put_cell_string(int row, int column, const char* text, int attribute);
void put_cell_field(int row, int column, const char* text, int width, int attribute);
void put_cell(int row, int column, int character, int attribute);
void fill_cells(int top, int left, int bottom, int right, int attribute);
void fill_cell_blanks(int row, int column, int count, int attribute);
void fill_cell_chars(int row, int column, int character, int count, int attribute);
void fill_cell_attributes(int top, int left, int bottom, int right, int attribute);
void clear_screen_area(int attribute);

void refresh_screen();

void init_default_colors();
void set_color_item(int item, int foreground, int background);
// 0..15 for a colour word (recognised by its first and third letters; a
// trailing "+" makes it bright), or -1 with error 10.
int colour_index(const char* word, int length);
int is_color_display();

// --- The painter's side that needs no window: the display cells, the rows
// that changed, the caret cell. The front end paints rows from the display
// cells when the host is asked to (EditorHost::paint_cell_rows).
unsigned char* display_cell_address(int row, int column);
void clear_display_cells();
void paint_changed_rows(const unsigned char* cells, int byte_count, int row, int column);
void paint_cells_direct(const char* text, int count, int row, int column, int attribute);
void write_display_attributes(int attribute, int count, int row, int column);
int read_display_cells(unsigned char* buffer, int byte_count, int row, int column);
void set_caret_cell(int row, int column, int place);
void get_caret_cell(int& row, int& column);

// The 16-colour palette as 0xRRGGBB.
extern std::uint32_t palette[16];
