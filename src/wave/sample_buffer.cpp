// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/sample_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>


namespace sonvira {

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kHuge = size_t{2} << 20;

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

size_t BytesFor(size_t n) {
    if (n > SampleBuffer::max_size()) throw std::bad_alloc();
    return n * sizeof(int16_t);
}

// An address range of `bytes` that starts on a huge page when it is at least one, reserved
// without access; nullptr when the address space has none. The caller maps over it.
void* ReserveAligned(size_t bytes) {
    const size_t slack = bytes >= kHuge ? kHuge : 0;
    void* p = ::mmap(nullptr, bytes + slack, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (slack == 0) return p;
    const auto at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = (at + kHuge - 1) & ~(uintptr_t{kHuge} - 1);
    if (start > at) ::munmap(p, start - at);
    const uintptr_t end = start + bytes, mapEnd = at + bytes + slack;
    if (mapEnd > end) ::munmap(reinterpret_cast<void*>(end), mapEnd - end);
    return reinterpret_cast<void*>(start);
}

// Huge pages for the whole mapping, its last part page too: advice on a part of a mapping
// would split it, and mremap moves only a range that lies in one piece.
void AdviseHuge(void* p, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    if (bytes >= kHuge) ::madvise(p, bytes, MADV_HUGEPAGE);
#else
    (void)p, (void)bytes;
#endif
}

// A fresh read-write mapping of `bytes` (a multiple of the page), on a huge-page boundary when
// it is large enough for one, with the kernel asked to back it with huge pages: filling fresh
// 4 KiB pages spends much of its time in page faults.
int16_t* MapFresh(size_t bytes) {
    void* p = ReserveAligned(bytes);
    if (!p) throw std::bad_alloc();
    if (::mmap(p, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
        ::munmap(p, bytes);
        throw std::bad_alloc();
    }
    AdviseHuge(p, bytes);
    return static_cast<int16_t*>(p);
}

// The mapping at p of `from` bytes grown to `to` bytes, its first `used` bytes kept: in place
// when the addresses after it are free, else its pages moved whole to a new huge-page boundary,
// and copied only when the kernel refuses both.
int16_t* Remap(int16_t* p, size_t from, size_t to, size_t used) {
    void* q = ::mremap(p, from, to, 0);
    if (q == MAP_FAILED) {
        if (void* target = ReserveAligned(to)) {
            q = ::mremap(p, from, to, MREMAP_MAYMOVE | MREMAP_FIXED, target);
            if (q == MAP_FAILED) ::munmap(target, to);
        }
    }
    if (q == MAP_FAILED) {
        int16_t* fresh = MapFresh(to);
        std::memcpy(fresh, p, used);
        ::munmap(p, from);
        return fresh;
    }
    AdviseHuge(q, to);
    return static_cast<int16_t*>(q);
}

}  // namespace

bool SampleBuffer::Equal(const int16_t* a, size_t n, const int16_t* b, size_t m) noexcept {
    return n == m && (n == 0 || std::memcmp(a, b, n * sizeof(int16_t)) == 0);
}

void SampleBuffer::Free() noexcept {
    if (!data_) return;
    if (mapped_) ::munmap(data_, BytesFor(capacity_));
    else std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = zeroFrom_ = 0;
    mapped_ = false;
}

void SampleBuffer::swap(SampleBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(zeroFrom_, other.zeroFrom_);
    std::swap(mapped_, other.mapped_);
}

void SampleBuffer::Reallocate(size_t n) {
    const size_t want = BytesFor(n);
    const size_t keep = std::min(size_, n);
    if (want >= kMappedBytes) {
        const size_t bytes = RoundUp(want, kPage);
        if (mapped_) {
            if (bytes == capacity_ * sizeof(int16_t)) return;
            if (bytes < capacity_ * sizeof(int16_t)) {
                // Shrinking in place; the pages past the end go back.
                if (::mremap(data_, capacity_ * sizeof(int16_t), bytes, 0) == MAP_FAILED) return;
            } else {
                data_ = Remap(data_, capacity_ * sizeof(int16_t), bytes, keep * sizeof(int16_t));
            }
            capacity_ = bytes / sizeof(int16_t);
            zeroFrom_ = std::min(zeroFrom_, capacity_);
        } else {
            int16_t* fresh = MapFresh(bytes);
            if (keep > 0) std::memcpy(fresh, data_, keep * sizeof(int16_t));
            std::free(data_);
            data_ = fresh;
            capacity_ = bytes / sizeof(int16_t);
            zeroFrom_ = keep;
            mapped_ = true;
        }
    } else if (n == 0) {
        Free();
        return;
    } else if (mapped_) {
        auto* fresh = static_cast<int16_t*>(std::malloc(want));
        if (!fresh) throw std::bad_alloc();
        if (keep > 0) std::memcpy(fresh, data_, keep * sizeof(int16_t));
        ::munmap(data_, capacity_ * sizeof(int16_t));
        data_ = fresh;
        capacity_ = zeroFrom_ = n;
        mapped_ = false;
    } else {
        auto* fresh = static_cast<int16_t*>(std::realloc(data_, want));
        if (!fresh) throw std::bad_alloc();
        data_ = fresh;
        capacity_ = zeroFrom_ = n;
    }
    size_ = keep;
}

void SampleBuffer::Grow(size_t n) {
    if (n <= capacity_) return;
    // An eighth keeps repeated appends linear; a mapped buffer's room costs no memory until it
    // is written.
    const size_t step = mapped_ ? capacity_ / 8 : capacity_;
    Reallocate(std::max(n, std::min(max_size(), capacity_ + step)));
}

void SampleBuffer::reserve(size_t n) {
    if (n > capacity_) Reallocate(n);
}

void SampleBuffer::resize(size_t n) {
    if (n > capacity_) Grow(n);
    if (n > size_) {
        const size_t dirty = std::min(n, zeroFrom_);
        if (dirty > size_) std::memset(data_ + size_, 0, (dirty - size_) * sizeof(int16_t));
    }
    SetSize(n);
}

void SampleBuffer::resize(size_t n, int16_t value) {
    if (value == 0) return resize(n);
    if (n > capacity_) Grow(n);
    if (n > size_) std::fill(data_ + size_, data_ + n, value);
    SetSize(n);
}

void SampleBuffer::shrink_to_fit() {
    if (size_ < capacity_) Reallocate(size_);
}

void SampleBuffer::assign(size_t n, int16_t value) {
    if (n > capacity_) {
        SampleBuffer fresh;
        fresh.reserve(n);
        swap(fresh);
    }
    size_ = 0;
    resize(n, value);
}

int16_t* SampleBuffer::OpenGap(const_iterator pos, size_t n) {
    const auto at = static_cast<size_t>(pos - data_);
    if (n == 0) return data_ + at;
    if (size_ + n > capacity_) Grow(size_ + n);
    std::memmove(data_ + at + n, data_ + at, (size_ - at) * sizeof(int16_t));
    SetSize(size_ + n);
    return data_ + at;
}

SampleBuffer::iterator SampleBuffer::insert(const_iterator pos, size_t n, int16_t value) {
    int16_t* at = OpenGap(pos, n);
    std::fill(at, at + n, value);
    return at;
}

SampleBuffer::iterator SampleBuffer::erase(const_iterator first, const_iterator last) noexcept {
    auto* from = const_cast<int16_t*>(first);
    const auto n = static_cast<size_t>(last - first);
    if (n > 0) {
        std::memmove(from, last, static_cast<size_t>(end() - last) * sizeof(int16_t));
        size_ -= n;
    }
    return from;
}

}  // namespace sonvira
