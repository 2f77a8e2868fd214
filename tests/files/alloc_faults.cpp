// SPDX-License-Identifier: GPL-3.0-or-later
// The global allocation of this test program, with a switch that makes one chosen allocation
// fail, for checks of what a save does when memory runs out at each step.

#include <atomic>
#include <cstdlib>
#include <new>

namespace sonvira::test {
std::atomic<long> g_failAllocationAfter{-1};
}  // namespace sonvira::test

namespace {

void* Allocate(std::size_t size) {
    long left = sonvira::test::g_failAllocationAfter.load();
    while (left >= 0) {
        const long next = left == 0 ? -1 : left - 1;
        if (sonvira::test::g_failAllocationAfter.compare_exchange_weak(left, next)) {
            if (left == 0) throw std::bad_alloc();
            break;
        }
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
