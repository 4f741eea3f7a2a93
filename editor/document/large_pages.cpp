/*
 * Gives big buffers aligned memory that the kernel is advised to back with large pages, and small
 * ones plain malloc.
 */
#include "editor/document/large_pages.h"

#include <cstdlib>
#include <sys/mman.h>

void* allocate_large_pages(std::size_t bytes) {
  if (bytes < LARGE_PAGE) return std::malloc(bytes);
  // aligned_alloc wants a multiple of the alignment: 3 MB becomes 4 MB.
  const std::size_t rounded = (bytes + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
  void* memory = std::aligned_alloc(LARGE_PAGE, rounded);
  if (memory) ::madvise(memory, rounded, MADV_HUGEPAGE);
  return memory;
}
