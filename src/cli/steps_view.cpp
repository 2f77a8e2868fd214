// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <charconv>
#include <ostream>
#include <string>

#include "cli/cli.h"
#include "views/lanes.h"
#include "views/views.h"

namespace sonvira::cli {

namespace {

// "%.9g", whatever the locale.
void AppendG9(std::string& buf, float v) {
    // Nine significant digits are enough to read back the same float, and the longest such text,
    // like -1.17549435e-38, fits easily.
    char tmp[32];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::general, 9);
    buf.append(tmp, r.ptr);
}

// Hands what `write` appends for each item to `o` in pieces of about 60 KB: the prints run to
// millions of lines.
template <class Range, class Write>
void PrintBuffered(std::ostream& o, const Range& items, Write write) {
    // The callback must append and not overwrite, as the buffer may still hold earlier items. Size
    // is tested after each item, so a piece can pass the limit by one item.
    std::string buf;
    for (const auto& item : items) {
        write(buf, item);
        if (buf.size() > 60000) {
            o << buf;
            buf.clear();
        }
    }
    // Writes what is left below the limit; for an empty range that is nothing.
    o << buf;
}

void PrintSegments(const RecordingCanvas& view, std::ostream& o) {
    PrintBuffered(o, view.Segments(), [](std::string& buf, const Segment& s) {
        AppendG9(buf, s.x1);
        buf += ' ';
        AppendG9(buf, s.y1);
        buf += ' ';
        // std::to_string makes the colour parts decimal numbers even if they are stored as bytes,
        // which a stream would print as characters.
        buf += std::to_string(s.colour.r) + ' ' + std::to_string(s.colour.g) + ' ' + std::to_string(s.colour.b) + '\n';
    });
}

// Widest `print lanes` accepted: a million columns a channel is already far past any screen.
constexpr int32_t kMaxLaneColumns = 1 << 20;

std::string CheckLaneWidth(const Args& a) {
    int32_t w = 0;
    if (!ParseInt32(a[0], w) || w < 1 || w > kMaxLaneColumns)
        return "W must be a whole number of pixel columns from 1 to " + std::to_string(kMaxLaneColumns);
    return {};
}

void PrintLanes(Context& c, const Args& a, std::ostream& o) {
    int32_t W = 0;
    ParseInt32(a[0], W);
    const int C = std::max<int>(c.state.wave.GetNoOfChannels(), 1);
    const FrameSpan all = ShownFrames(c.state, {});
    const bool isFloat = c.state.wave.Format().IsFloat();
    // The held values: integers as they are, floats as `print samples` gives them.
    auto value = [isFloat](std::string& buf, double v) {
        if (isFloat) AppendG9(buf, static_cast<float>(v));
        else buf += std::to_string(static_cast<int64_t>(v));
    };
    for (int ch = 0; ch < C; ++ch) {
        const auto columns = LaneColumns(c.state, ch, all, W);
        std::string buf;
        for (int32_t x = 0; x < W; ++x) {
            const PeakCache::Range r = columns[static_cast<size_t>(x)];
            buf += std::to_string(ch + 1) + ' ' + std::to_string(x) + ' ';
            value(buf, r.min);
            buf += ' ';
            value(buf, r.max);
            buf += '\n';
            if (buf.size() > 60000) {
                o << buf;
                buf.clear();
            }
        }
        o << buf;
    }
}

}  // namespace

void AddViewSteps(Registry& r) {
    r.bindings.push_back({"mnuFFT", [](Context& c, const Args&) { ShowFFT(c.state, c.picWave); }});

    r.prints.push_back({"spectrum", "the N magnitudes of the selection's spectrum, one per line",
                        [](Context& c, std::ostream& o) {
                            PrintBuffered(o, Spectrum(c.state), [](std::string& buf, float v) {
                                AppendG9(buf, v);
                                buf += '\n';
                            });
                        }});
    r.prints.push_back({"views", "lines 'label NAME TEXT' for the nine labels, then 'view wave' and "
                                 "'view sel', each followed by its segments 'X Y R G B'",
                        [](Context& c, std::ostream& o) {
                            for (const ViewLabel& l : kViewLabels)
                                o << "label " << l.name << ' ' << c.labels.Caption(l.name, l.layoutCaption) << '\n';
                            o << "view wave\n";
                            PrintSegments(c.picWave, o);
                            o << "view sel\n";
                            PrintSegments(c.picSel, o);
                        }});
    r.prints.push_back({"lanes", "the whole file W pixel columns wide, per channel: lines 'CHANNEL COLUMN MIN MAX' "
                                 "(channels from 1 = left, columns from 0), the lowest and highest value of the "
                                 "channel among the frames of the column",
                        nullptr, "W", CheckLaneWidth, PrintLanes});
}

}  // namespace sonvira::cli
