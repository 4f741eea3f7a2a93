#pragma once
// The stack of open blocks ([if], [repeat], [do], [xml.repeat]) the
// interpreter steers loops and branches through: at most 20 open at once.
#include <cstdint>

constexpr int MAX_OPEN_BLOCKS = 20;

struct BlockFrame {
  char kind = 0;            // 'I' if, 'R' repeat, 'D' do, 'X' xml.repeat; 0 inside a skipped branch
  bool run = false;         // commands of the current branch are carried out
  const char* restart = nullptr;   // loops: just after the "]" of the opening command
  std::intptr_t slot1 = 0;  // repeat: remaining count; do: condition text
  std::intptr_t slot2 = 0;  // if: a branch was taken; do: condition length
  std::intptr_t slot3 = 0;  // do: step text
  std::intptr_t slot4 = 0;  // do: step length
};

extern BlockFrame block_stack[MAX_OPEN_BLOCKS + 1];
extern int block_level;
