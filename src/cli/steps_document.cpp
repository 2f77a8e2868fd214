// SPDX-License-Identifier: GPL-3.0-or-later
// The document's print targets: the file's format, its samples, the selection and clipboard.

#include <cstdio>
#include <ostream>
#include <span>
#include <type_traits>
#include <utility>

#include "cli/cli.h"

namespace sonvira::cli {

namespace {

// A name on one line: the characters that would break it, and the backslash, escaped.
std::string OneLine(const std::string& name) {
    std::string out;
    for (const char ch : name) {
        if (ch == '\n') out += "\\n";
        else if (ch == '\t') out += "\\t";
        else if (ch == '\r') out += "\\r";
        else if (ch == '\\') out += "\\\\";
        else out += ch;
    }
    return out;
}

// Held values one per line: integers as they are, floats with the digits that read back exactly.
template <class T>
void PrintValues(std::span<const T> values, std::ostream& o) {
    std::string buf;
    char text[32];
    for (const T v : values) {
        if constexpr (std::is_same_v<T, float>) {
            std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
            buf += text;
        } else {
            buf += std::to_string(v);
        }
        buf += '\n';
        if (buf.size() > 60000) {
            o << buf;
            buf.clear();
        }
    }
    o << buf;
}

}  // namespace

void AddDocumentPrints(Registry& r) {
    r.prints.push_back({"info", "lines: channels C, rate R (per channel), interleaved I, bits B, length DLEN",
                        [](Context& c, std::ostream& o) {
                            const auto& w = c.state.wave;
                            o << "channels " << w.GetNoOfChannels() << "\n"
                              << "rate " << w.SamplesPerSecond() << "\n"
                              << "interleaved " << w.GetSampleRate() << "\n"
                              << "bits " << w.GetBitsPerSample() << "\n"
                              << "length " << w.DLen() << "\n";
                        }});
    r.prints.push_back({"format", "one line: int 16, int 24, int 32 or float 32 (uint 8 for an 8-bit file)",
                        [](Context& c, std::ostream& o) { o << c.state.wave.Format().Word() << "\n"; }});
    r.prints.push_back({"samples", "every sample 1..DLen, one per line (floats with %.9g)", [](Context& c, std::ostream& o) {
                            std::as_const(c.state.wave).VisitValues([&o](auto v) { PrintValues(v, o); });
                        }});
    r.prints.push_back({"selection", "one line: S E", [](Context& c, std::ostream& o) {
                            o << c.state.lngSelStart << " " << c.state.lngSelEnd << "\n";
                        }});
    r.prints.push_back({"clip", "one line UB RATE CHANNELS, then the clipboard values 1..UB", [](Context& c, std::ostream& o) {
                            const auto& clip = c.state.intClip;
                            o << c.state.ClipUpper() << " " << c.state.lngClipRate << " " << c.state.intClipChannels << "\n";
                            if (c.state.ClipUpper() < 2) return;
                            VisitType(c.state.clipFormat.type, [&](auto tag) {
                                using T = typename decltype(tag)::type;
                                const auto* values = reinterpret_cast<const T*>(clip.data());
                                PrintValues(std::span<const T>(values + 1, static_cast<size_t>(c.state.ClipUpper())), o);
                            });
                        }});
    r.prints.push_back({"markers", "the markers in order, one per line: FRAME NAME (\\n, \\t, \\r, \\\\ escaped)",
                        [](Context& c, std::ostream& o) {
                            for (const Marker& m : c.state.wave.Markers().points)
                                o << m.frame << " " << OneLine(m.name) << "\n";
                        }});
    r.prints.push_back({"changed", "true or false: unsaved changes", [](Context& c, std::ostream& o) {
                            o << (c.state.blnChanged ? "true" : "false") << "\n";
                        }});
}

}  // namespace sonvira::cli
