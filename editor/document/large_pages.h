#pragma once
// Memory in 2 MB pages where the system gives them. A first touch of tens
// of megabytes in 4 KB pages costs a fault for each, which on a virtual
// machine is dear; in large pages it costs a few.
#include <cstddef>

constexpr std::size_t LARGE_PAGE = 2u << 20;

// At least `bytes` of memory, freed with std::free; from a large page's
// size on, whole large pages asked for as such, below it plain memory.
// Null when memory is short.
void* allocate_large_pages(std::size_t bytes);
