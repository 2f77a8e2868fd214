// SPDX-License-Identifier: GPL-3.0-or-later
// The document's print targets: the file's format, its samples, the selection and clipboard.

#include <ostream>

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
    r.prints.push_back({"samples", "every sample 1..DLen, one per line", [](Context& c, std::ostream& o) {
                            std::string buf;
                            for (int16_t v : c.state.wave.Samples()) {
                                buf += std::to_string(v);
                                buf += '\n';
                                if (buf.size() > 60000) {
                                    o << buf;
                                    buf.clear();
                                }
                            }
                            o << buf;
                        }});
    r.prints.push_back({"selection", "one line: S E", [](Context& c, std::ostream& o) {
                            o << c.state.lngSelStart << " " << c.state.lngSelEnd << "\n";
                        }});
    r.prints.push_back({"clip", "one line UB RATE CHANNELS, then the clipboard values 1..UB", [](Context& c, std::ostream& o) {
                            const auto& clip = c.state.intClip;
                            o << c.state.ClipUpper() << " " << c.state.lngClipRate << " " << c.state.intClipChannels << "\n";
                            if (c.state.ClipUpper() >= 2)
                                for (size_t k = 1; k < clip.size(); ++k) o << clip[k] << "\n";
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
