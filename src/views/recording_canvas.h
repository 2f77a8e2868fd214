#pragma once
// A canvas that keeps the segments drawn since its last clear, and a label sink that keeps the
// captions: the views of the CLI and of the tests.

#include <map>
#include <string>
#include <vector>

#include "views/canvas.h"

namespace sonvira {

struct Segment {
    float x0, y0, x1, y1;
    Rgb colour;
};

class RecordingCanvas final : public Canvas {
public:
    RecordingCanvas(float width = 10455.0f, float height = 3015.0f) : width_(width), height_(height) {}
    float Width() const override { return width_; }
    float Height() const override { return height_; }
    void Clear() override {
        segments_.clear();
        penX_ = penY_ = 0.0f;
        ++clears_;
    }
    void LineTo(float x, float y, Rgb colour) override {
        segments_.push_back({penX_, penY_, x, y, colour});
        penX_ = x;
        penY_ = y;
    }
    const std::vector<Segment>& Segments() const { return segments_; }
    int Clears() const { return clears_; }

private:
    float width_, height_;
    float penX_ = 0.0f, penY_ = 0.0f;
    int clears_ = 0;
    std::vector<Segment> segments_;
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
