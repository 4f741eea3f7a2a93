#pragma once
// The parts of a document record that the line store works with. The full
// record (cursor, view, command line, flags) grows around these fields.
#include <cstdint>
#include <cstdio>
#include <string>

struct LineBlock;

struct Document {
  Document* prev = nullptr;  // neighbours in the ring of open documents
  Document* next = nullptr;
  std::string name;
  LineBlock* first_block = nullptr;
  LineBlock* current_block = nullptr;
  LineBlock* last_block = nullptr;
  std::FILE* file = nullptr;          // open only while the document is read
  std::int32_t total_bytes = 0;       // sum of used bytes of the blocks
  std::int32_t line_count = 0;
  std::int32_t current_line = 0;      // 0-based
  std::int32_t current_offset = 0;    // offset of the current record in its page
};
