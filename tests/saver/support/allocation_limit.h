// Memory running out, on demand: while a CAllocationLimit lives, every
// allocation through operator new of at least its size fails with
// std::bad_alloc. The test program that links this file gets its global
// operator new and delete from here (malloc and free otherwise).
#pragma once

#include <cstddef>

class CAllocationLimit {
public:
    explicit CAllocationLimit(std::size_t refusedFrom);
    ~CAllocationLimit();
    CAllocationLimit(const CAllocationLimit&) = delete;
    CAllocationLimit& operator=(const CAllocationLimit&) = delete;

    // How many allocations were refused so far.
    static std::size_t Refused();
};
