// SPDX-License-Identifier: MIT
// The binary min-heap that the merge of runs keeps its candidates in: an
// array of entries ordered by a comparison the caller gives, the smallest
// at index 0.

#ifndef COMMON_SORT_HEAP_H_
#define COMMON_SORT_HEAP_H_

#include <cstddef>

namespace zim {

// Moves heap[i] down until neither child of it is smaller.
template <typename Entry, typename Less>
void heapSiftDown(Entry* heap, std::size_t count, std::size_t i, Less less) {
  Entry moving = heap[i];
  for (;;) {
    std::size_t child = 2 * i + 1;
    if (child >= count) break;
    if (child + 1 < count && less(heap[child + 1], heap[child])) ++child;
    if (!less(heap[child], moving)) break;
    heap[i] = heap[child];
    i = child;
  }
  heap[i] = moving;
}

}  // namespace zim

#endif  // COMMON_SORT_HEAP_H_
