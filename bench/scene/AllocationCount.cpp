// Replaces the global operator new and delete of the benchmark program to
// count its allocations. In a source of its own so that the compiler never
// sees a replaced delete inlined beside its own idea of new.
#include "AllocationCount.hpp"

#include <cstdlib>
#include <new>

namespace
{
std::size_t allocations = 0;
}

std::size_t AllocationCount()
{
    return allocations;
}

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
    {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
