#include <ostream>
#include <stdexcept>

#include "cli/cli.h"
#include "editor/document.h"
#include "wave/error.h"

namespace sonvira::cli {

namespace {

std::string ExpectInt(const std::string& v) {
    int32_t x;
    return ParseInt32(v, x) ? std::string() : "expected a whole number, got '" + v + "'";
}

std::string ExpectFloat(const std::string& v) {
    float x;
    return ParseFloat(v, x) ? std::string() : "expected a number, got '" + v + "'";
}

MouseButton ButtonOf(const std::string& w) {
    return w == "left" ? MouseButton::Left : w == "right" ? MouseButton::Right : MouseButton::Middle;
}

std::string ValidatePointer(const Args& a) {
    std::string why = ExpectChoice(a[0], {"left", "right", "middle"});
    return why.empty() ? ExpectFloat(a[1]) : why;
}

float Arg(const std::string& v) {
    float x = 0;
    ParseFloat(v, x);
    return x;
}

}  // namespace

void AddDocumentSteps(Registry& r) {
    r.steps.push_back({"select", {"S", "E"},
                       "sets the selection to S..E (1 <= S <= E <= length) as a drag ending on it does, widened to "
                       "whole frames in a file of two or more channels, and redraws",
                       [](const Args& a) {
                           std::string why = ExpectInt(a[0]);
                           return why.empty() ? ExpectInt(a[1]) : why;
                       },
                       [](Context& c, const Args& a) {
                           int32_t s = 0, e = 0;
                           ParseInt32(a[0], s);
                           ParseInt32(a[1], e);
                           if (s < 1 || s > e || e > c.state.wave.DLen())
                               throw std::runtime_error("selection " + a[0] + ".." + a[1] +
                                                        " is outside 1.." + std::to_string(c.state.wave.DLen()));
                           c.state.lngSelStart = s;
                           c.state.lngSelEnd = e;
                           c.state.SnapSelectionToFrames();
                           c.DrawViews();
                       }});
    r.steps.push_back({"press", {"B", "X"},
                       "presses button B (left|right|middle) at X twips over the waveform view",
                       ValidatePointer, [](Context& c, const Args& a) {
                           c.state.PointerPressed(ButtonOf(a[0]), Arg(a[1]), c.picWave.Width());
                       }});
    r.steps.push_back({"release", {"B", "X"},
                       "releases button B at X twips (may lie outside the view) and redraws",
                       ValidatePointer, [](Context& c, const Args& a) {
                           if (!c.state.wave.HasSamples()) return;
                           c.state.PointerReleased(ButtonOf(a[0]), Arg(a[1]), c.picWave.Width());
                           c.DrawViews();
                       }});
    r.steps.push_back({"open", {"PATH"}, "opens another file (the clipboard is kept, the selection is 1..1)",
                       [](const Args& a) { return ExpectPath(a[0]); }, [](Context& c, const Args& a) {
                           if (!OpenDocument(c.state, a[0])) {
                               c.picWave.Clear();
                               c.picSel.Clear();
                               throw std::runtime_error("Invalid File");
                           }
                       }});
    r.steps.push_back({"save", {}, "saves to the path the file was opened from", nullptr,
                       [](Context& c, const Args&) { SaveDocument(c.state); }});
    r.steps.push_back({"saveas", {"PATH"}, "saves to PATH (a later save still writes the opened file)",
                       [](const Args& a) { return ExpectPath(a[0]); },
                       [](Context& c, const Args& a) { SaveDocument(c.state, a[0]); }});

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
    r.prints.push_back({"changed", "true or false: unsaved changes", [](Context& c, std::ostream& o) {
                            o << (c.state.blnChanged ? "true" : "false") << "\n";
                        }});
}

}  // namespace sonvira::cli
