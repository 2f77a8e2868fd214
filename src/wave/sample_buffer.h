// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SampleBuffer: a contiguous array of 16-bit samples with the part of std::vector's interface
// the code uses. A large buffer lives in an anonymous mapping of its own and grows with mremap:
// the kernel moves page tables instead of the samples, so growing a file of hundreds of megabytes
// costs about what the new pages cost, not a copy of the old ones. Pages the mapping never
// touched read as zeros, so growing does not write its zeros either. Small buffers use malloc.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <span>
#include <type_traits>
#include <vector>

namespace sonvira {

class SampleBuffer {
public:
    using value_type = int16_t;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = int16_t&;
    using const_reference = const int16_t&;
    using pointer = int16_t*;
    using const_pointer = const int16_t*;
    using iterator = int16_t*;
    using const_iterator = const int16_t*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    // Buffers of at least this many bytes have a mapping of their own.
    static constexpr size_t kMappedBytes = size_t{1} << 20;

    SampleBuffer() noexcept = default;
    explicit SampleBuffer(size_t n) { resize(n); }
    SampleBuffer(size_t n, int16_t value) { assign(n, value); }
    SampleBuffer(std::initializer_list<int16_t> values) { assign(values.begin(), values.end()); }
    template <std::input_iterator It>
    SampleBuffer(It first, It last) {
        assign(first, last);
    }
    // A copy of a vector's samples, for the callers that build one.
    SampleBuffer(const std::vector<int16_t>& values) { assign(values.begin(), values.end()); }  // NOLINT
    SampleBuffer(const SampleBuffer& other) { assign(other.begin(), other.end()); }
    SampleBuffer(SampleBuffer&& other) noexcept { swap(other); }
    ~SampleBuffer() { Free(); }

    SampleBuffer& operator=(const SampleBuffer& other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    SampleBuffer& operator=(SampleBuffer&& other) noexcept {
        SampleBuffer(std::move(other)).swap(*this);
        return *this;
    }
    SampleBuffer& operator=(std::initializer_list<int16_t> values) {
        assign(values.begin(), values.end());
        return *this;
    }
    // A copy of the samples as a vector.
    explicit operator std::vector<int16_t>() const { return std::vector<int16_t>(begin(), end()); }

    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_t capacity() const noexcept { return capacity_; }
    static constexpr size_t max_size() noexcept { return PTRDIFF_MAX / sizeof(int16_t); }
    int16_t* data() noexcept { return data_; }
    const int16_t* data() const noexcept { return data_; }

    int16_t& operator[](size_t i) noexcept { return data_[i]; }
    const int16_t& operator[](size_t i) const noexcept { return data_[i]; }
    int16_t& front() noexcept { return data_[0]; }
    const int16_t& front() const noexcept { return data_[0]; }
    int16_t& back() noexcept { return data_[size_ - 1]; }
    const int16_t& back() const noexcept { return data_[size_ - 1]; }

    iterator begin() noexcept { return data_; }
    iterator end() noexcept { return data_ + size_; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator end() const noexcept { return data_ + size_; }
    const_iterator cbegin() const noexcept { return data_; }
    const_iterator cend() const noexcept { return data_ + size_; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    // Room for n samples without moving them again; std::bad_alloc when there is none.
    void reserve(size_t n);
    // Zeros past the old end; the capacity grows by at least an eighth when it must grow.
    void resize(size_t n);
    void resize(size_t n, int16_t value);
    void clear() noexcept { size_ = 0; }
    // The capacity down to the size (to the page, for a mapped buffer).
    void shrink_to_fit();

    void assign(size_t n, int16_t value);
    template <std::input_iterator It>
    void assign(It first, It last) {
        if constexpr (std::forward_iterator<It>) {
            const auto n = static_cast<size_t>(std::distance(first, last));
            if (n > capacity_) {
                // Nothing of the old samples is kept: a fresh block instead of moving them.
                SampleBuffer fresh;
                fresh.reserve(n);
                swap(fresh);
            }
            int16_t* to = data_;
            for (; first != last; ++first) *to++ = static_cast<int16_t>(*first);
            SetSize(n);
        } else {
            clear();
            for (; first != last; ++first) push_back(static_cast<int16_t>(*first));
        }
    }

    iterator insert(const_iterator pos, size_t n, int16_t value);
    iterator insert(const_iterator pos, int16_t value) { return insert(pos, 1, value); }
    template <std::forward_iterator It>
    iterator insert(const_iterator pos, It first, It last) {
        if constexpr (std::is_pointer_v<It>) {
            // A run of this buffer itself: opening the gap may move or shift it.
            if (first != last && std::less_equal<>()(data_, first) && std::less<>()(first, data_ + size_)) {
                const SampleBuffer run(first, last);
                return insert(pos, run.begin(), run.end());
            }
        }
        const auto n = static_cast<size_t>(std::distance(first, last));
        int16_t* at = OpenGap(pos, n);
        for (int16_t* to = at; first != last; ++first) *to++ = static_cast<int16_t>(*first);
        return at;
    }
    iterator erase(const_iterator first, const_iterator last) noexcept;
    iterator erase(const_iterator pos) noexcept { return erase(pos, pos + 1); }
    void push_back(int16_t value) {
        if (size_ == capacity_) Grow(size_ + 1);
        data_[size_] = value;
        SetSize(size_ + 1);
    }
    void pop_back() noexcept { --size_; }

    void swap(SampleBuffer& other) noexcept;
    friend void swap(SampleBuffer& a, SampleBuffer& b) noexcept { a.swap(b); }

    friend bool operator==(const SampleBuffer& a, const SampleBuffer& b) noexcept {
        return Equal(a.data_, a.size_, b.data(), b.size());
    }
    friend bool operator==(const SampleBuffer& a, const std::vector<int16_t>& b) noexcept {
        return Equal(a.data_, a.size_, b.data(), b.size());
    }

    // Whether the samples live in a mapping of their own (growth by mremap).
    bool Mapped() const noexcept { return mapped_; }

private:
    static bool Equal(const int16_t* a, size_t n, const int16_t* b, size_t m) noexcept;
    // Capacity for at least n samples, keeping the samples; growth by an eighth at least.
    void Grow(size_t n);
    // Exactly n samples of capacity (to the page when mapped), keeping min(size, n) samples.
    void Reallocate(size_t n);
    // A gap of n samples at pos, the samples after it moved up; returns its start.
    int16_t* OpenGap(const_iterator pos, size_t n);
    void SetSize(size_t n) noexcept {
        size_ = n;
        if (zeroFrom_ < n) zeroFrom_ = n;
    }
    void Free() noexcept;

    int16_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    // From here to the capacity the mapping was never written: it reads zeros. Never below the
    // size; the capacity itself for malloc'd memory.
    size_t zeroFrom_ = 0;
    bool mapped_ = false;
};

}  // namespace sonvira
