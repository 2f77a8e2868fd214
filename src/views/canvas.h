// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the views need of a drawing surface and of the labels: the same drawing code paints into
// the window and into a recording canvas for tests and the CLI.

#include <cstdint>
#include <string>
#include <string_view>

namespace sonvira {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kLightCyan{0, 255, 255};
// Markers: apart from the plots' green, blue and cyan and the playback cursor's red.
inline constexpr Rgb kMarkerColour{255, 160, 0};

// A view that keeps what was drawn into it. Coordinates are twips from the top-left corner,
// x to the right, y downwards.
class Canvas {
public:
    virtual ~Canvas() = default;
    // The laid-out size in twips.
    virtual float Width() const = 0;
    virtual float Height() const = 0;
    // Erases to the background and puts the pen at (0, 0).
    virtual void Clear() = 0;
    // Draws a straight line from the pen to (x, y) in `colour`; the pen stays at (x, y).
    virtual void LineTo(float x, float y, Rgb colour) = 0;
    // A marker: a vertical line over the whole height at x in `colour`, with its name beside it
    // at the top. Until the next Clear; a surface that shows none may ignore it.
    virtual void Mark(float x, Rgb colour, const std::string& name) {
        (void)x, (void)colour, (void)name;
    }
    // Puts the pen at (x, y) without drawing. Every surface that keeps lines overrides it; only
    // one that discards everything may leave it.
    virtual void MoveTo(float x, float y) { (void)x, (void)y; }
    // A filled rectangle under the lines drawn after it, and a short caption with its top-left
    // corner at (x, y): decorations a surface that shows none may ignore.
    virtual void FillRect(float x, float y, float w, float h, Rgb colour) { (void)x, (void)y, (void)w, (void)h, (void)colour; }
    virtual void Text(float x, float y, Rgb colour, const std::string& text) { (void)x, (void)y, (void)colour, (void)text; }
    // A picture of `columns` x `rows` pixels (0xffRRGGBB, top row first) over the rectangle at
    // (x, y), w by h twips, under the lines drawn after it: what a spectrogram shows.
    virtual void Pixels(float x, float y, float w, float h, const uint32_t* pixels, int columns, int rows) {
        (void)x, (void)y, (void)w, (void)h, (void)pixels, (void)columns, (void)rows;
    }
};

// Keeps nothing of what is drawn into it, at a given size: where a drawing is run for what it
// does besides its picture (its labels), or a view must keep the picture it has.
class DiscardingCanvas final : public Canvas {
public:
    DiscardingCanvas(float width, float height) : m_width(width), m_height(height) {}
    float Width() const override { return m_width; }
    float Height() const override { return m_height; }
    void Clear() override {}
    void LineTo(float, float, Rgb) override {}

private:
    float m_width, m_height;
};

// The captions of the window's labels, set by name (lblSampleRate, lblSelStart ...).
class LabelSink {
public:
    virtual ~LabelSink() = default;
    virtual void SetCaption(std::string_view label, const std::string& text) = 0;
};

}  // namespace sonvira
