// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A canvas that keeps the segments drawn since its last clear, and a label sink that keeps the
// captions: the views of the CLI and of the tests.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "views/canvas.h"

namespace sonvira {

struct Segment {
    float x0, y0, x1, y1;
    Rgb colour;
};

// The segments drawn since a clear, kept compactly: a spectrum draws one per bin, up to 2^30.
// Each is held as its end point (it starts where the one before ended, the first at 0, 0), and
// the colours as runs of one colour; a segment is put together when it is read.
class SegmentList {
public:
    size_t size() const { return points_.size(); }
    bool empty() const { return points_.empty(); }
    Segment operator[](size_t i) const {
        // The last run that starts at or before i.
        auto run = std::upper_bound(runs_.begin(), runs_.end(), i, [](size_t k, const Run& r) { return k < r.from; });
        return At(i, std::prev(run)->colour);
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Segment;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Segment;
        const_iterator() = default;
        const_iterator(const SegmentList* list, size_t i) : list_(list), i_(i) {}
        Segment operator*() const {
            while (run_ + 1 < list_->runs_.size() && list_->runs_[run_ + 1].from <= i_) ++run_;
            return list_->At(i_, list_->runs_[run_].colour);
        }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator t = *this;
            ++i_;
            return t;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const SegmentList* list_ = nullptr;
        size_t i_ = 0;
        mutable size_t run_ = 0;  // ascends with i_
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, points_.size()}; }

    void Clear() {
        points_.clear();
        runs_.clear();
        moves_.clear();
    }
    // The next segment starts at (x, y) instead of where the last one ended.
    void Move(float x, float y) {
        if (!moves_.empty() && moves_.back().at == points_.size()) moves_.pop_back();
        moves_.push_back({points_.size(), {x, y}});
    }
    void Add(float x, float y, Rgb colour) {
        if (runs_.empty() || !(runs_.back().colour == colour)) runs_.push_back({points_.size(), colour});
        points_.push_back({x, y});
    }

private:
    struct Point {
        float x, y;
    };
    struct Run {
        size_t from;  // the first segment of the run
        Rgb colour;
    };
    struct Moved {
        size_t at;  // the segment that starts at `from`
        Point from;
    };
    Segment At(size_t i, Rgb colour) const {
        Point from = i == 0 ? Point{0.0f, 0.0f} : points_[i - 1];
        if (!moves_.empty()) {
            auto m = std::lower_bound(moves_.begin(), moves_.end(), i, [](const Moved& mv, size_t k) { return mv.at < k; });
            if (m != moves_.end() && m->at == i) from = m->from;
        }
        return {from.x, from.y, points_[i].x, points_[i].y, colour};
    }
    std::vector<Point> points_;
    std::vector<Run> runs_;
    std::vector<Moved> moves_;  // ascending by `at`
};

class RecordingCanvas final : public Canvas {
public:
    RecordingCanvas(float width = 10455.0f, float height = 3015.0f) : width_(width), height_(height) {}
    float Width() const override { return width_; }
    float Height() const override { return height_; }
    void Clear() override {
        segments_.Clear();
        marks_.clear();
        rects_.clear();
        texts_.clear();
        ++clears_;
    }
    void LineTo(float x, float y, Rgb colour) override { segments_.Add(x, y, colour); }
    void MoveTo(float x, float y) override { segments_.Move(x, y); }
    struct Filled {
        float x, y, w, h;
        Rgb colour;
    };
    void FillRect(float x, float y, float w, float h, Rgb colour) override { rects_.push_back({x, y, w, h, colour}); }
    struct Written {
        float x, y;
        Rgb colour;
        std::string text;
    };
    void Text(float x, float y, Rgb colour, const std::string& text) override { texts_.push_back({x, y, colour, text}); }
    const std::vector<Filled>& Rects() const { return rects_; }
    const std::vector<Written>& Texts() const { return texts_; }
    struct Marked {
        float x;
        Rgb colour;
        std::string name;
    };
    void Mark(float x, Rgb colour, const std::string& name) override { marks_.push_back({x, colour, name}); }
    const SegmentList& Segments() const { return segments_; }
    const std::vector<Marked>& Marks() const { return marks_; }
    int Clears() const { return clears_; }

private:
    float width_, height_;
    int clears_ = 0;
    SegmentList segments_;
    std::vector<Marked> marks_;
    std::vector<Filled> rects_;
    std::vector<Written> texts_;
};

class RecordingLabels final : public LabelSink {
public:
    void SetCaption(std::string_view label, const std::string& text) override {
        captions_[std::string(label)] = text;
    }
    // The caption last set, or `fallback` when the label was never written.
    std::string Caption(const std::string& label, const std::string& fallback = "") const {
        auto it = captions_.find(label);
        return it == captions_.end() ? fallback : it->second;
    }

private:
    std::map<std::string, std::string> captions_;
};

}  // namespace sonvira
