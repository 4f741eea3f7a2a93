#pragma once
// Colouring rules of [set paircolor ...] and the protected lines of
// [set protectword ...]. The rules only change the attribute bytes of the
// cells a text row was just written into; the document is never changed.
// Protected lines are also stepped over by the vertical cursor moves and
// left out of paragraphs.
#include <cstdint>
#include <string>
#include <vector>

// Kind markers held in the first byte of a rule's closing text.
constexpr unsigned char PAIR_SINGLE_WORD = 0xFF;
constexpr unsigned char PAIR_WHOLE_LINE = 0xFE;  // LINE rule or protected word
constexpr unsigned char PAIR_MAIL = 0xFD;
constexpr unsigned char PAIR_HTTP = 0xFC;
constexpr unsigned char PAIR_FILE_URL = 0xFB;
constexpr unsigned char PAIR_FTP = 0xFA;
constexpr unsigned char PAIR_QUOTED = 0xF9;

struct PairRule {
  std::string open_text;      // at most 20 bytes; one or two "^" anchor it
  std::string close_text;     // closing text, empty (to the line end) or a kind marker
  std::string file_patterns;  // at most 40 bytes, ";" between patterns
  std::uint8_t attribute = 0;
  std::uint8_t pair_state = 0;      // 255 protected word; 1 while a pair is open
  std::uint8_t own_foreground = 255;  // foreground over the text background, else 255
  std::uint8_t rule_flags = 0;      // bit 0 applies to the current file, bit 1 exact case
  bool opened_in_redraw = false;    // this redraw has seen the rule open
};

constexpr std::uint8_t PAIR_APPLIES = 0x01;
constexpr std::uint8_t PAIR_EXACT_CASE = 0x02;

extern std::vector<PairRule> pair_rules;
extern bool protect_words_on;

// The options PAIRCOLOR (protect 0) and PROTECTWORD (protect 1), from the
// words of the running [set]; 0 or -1 (error set).
int setopt_PAIRCOLOR(int protect);
// Sets bit 0 of every rule that applies to the file name.
void select_pair_rules_for_file(const std::string& file_name);
// Every pair state other than 255 back to 0 (before a redraw or a
// single-line repaint).
void reset_pair_states();
// Colours the cells of one text row: the line's bytes as the window shows
// them from left_column, on screen row `row` of the current text window.
// single: only this line is repainted (no pair is taken to be open).
void paint_pair_colors_on_row(const char* text, int length, int row, bool single);
// The current line at the cursor's row.
void paint_pair_colors(int single);
// 1 when the current line is a protected line (direction -1 up, 1 down, as
// the caller moves: the document's edge in that direction never is).
int current_line_matches_line_rule(int direction);
// Whether a line of the current document with this text is protected
// (wherever it stands): such a line takes no edit.
bool is_protected_line_text(const char* text, int length);
// After the text colour changed: rules over the text background follow it.
void apply_text_background_to_rules();
void free_pair_rules();
// Installs the option handlers and %IsProtectWord (engine start).
void install_pair_color_options();
