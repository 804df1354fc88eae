#pragma once
// Heap allocations made by the whole program so far. Link allocation_count.cpp
// into a program to count them: it replaces the global operator new family
// and, outside sanitizer builds (which own malloc themselves), the C allocator.

#include <cstdint>

namespace marshdash::test {

uint64_t allocationCount();

}   // namespace marshdash::test
