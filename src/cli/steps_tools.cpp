// The level and cleanup tools, the statistics and the spectrum analyser.

#include <charconv>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "cli/cli.h"
#include "editor/time_text.h"
#include "editor/tools.h"
#include "views/analyser.h"

namespace sonvira::cli {

namespace {

bool ParseDouble(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && !text.empty() && std::isfinite(value);
}

// A level in dB within lo..hi once rounded to the tenth the command uses.
auto ExpectDb(double lo, double hi) {
    return [lo, hi](const Args& a) -> std::string {
        double v = 0;
        if (!ParseDouble(a[0], v)) return "expected a level in dB, got '" + a[0] + "'";
        const double r = RoundToTenthDb(v);
        if (r < lo || r > hi)
            return "expected " + std::to_string(static_cast<int>(lo)) + ".." + std::to_string(static_cast<int>(hi)) +
                   " dB, got '" + a[0] + "'";
        return {};
    };
}

double Db(const std::string& text) {
    double v = 0;
    ParseDouble(text, v);
    return v;
}

std::string ExpectFrameSize(const std::string& text) {
    int32_t n = 0;
    if (!ParseInt32(text, n) || !ValidAnalyserFrame(n))
        return "expected a frame size that is a power of two from 256 to 65536, got '" + text + "'";
    return {};
}

void PrintSpectrum(Context& c, int32_t size, int channel) {
    const AnalyserResult res = AnalyseSelection(c.state, {size, channel});
    std::string buf;
    char num[64];
    for (size_t k = 0; k < res.db.size(); ++k) {
        auto r = std::to_chars(num, num + sizeof num, res.FrequencyOf(k), std::chars_format::general, 6);
        *r.ptr++ = ' ';
        r = std::to_chars(r.ptr, num + sizeof num, res.db[k], std::chars_format::general, 6);
        *r.ptr++ = '\n';
        buf.append(num, r.ptr);
        if (buf.size() > 60000) {
            *c.out << buf;
            buf.clear();
        }
    }
    *c.out << buf;
}

}  // namespace

void AddToolSteps(Registry& r) {
    r.steps.push_back({"normalize", {"DB"},
                       "scales the selection (channels linked) so that its peak is DB dBFS, -60..0 in 0.1 dB steps",
                       ExpectDb(kNormalizeMinDb, kNormalizeMaxDb),
                       [](Context& c, const Args& a) { Normalize(c.state, Db(a[0])); }});
    r.steps.push_back({"gain", {"DB"},
                       "changes the level of the selection by DB dB, -60..40 in 0.1 dB steps; what does not fit is "
                       "clamped, with a note of how many samples",
                       ExpectDb(kGainMinDb, kGainMaxDb), [](Context& c, const Args& a) {
                           const int64_t clamped = Gain(c.state, Db(a[0]));
                           if (clamped > 0 && c.err) *c.err << "note: " << clamped << " samples clamped\n";
                       }});
    r.steps.push_back({"trim", {}, "keeps only the selection", nullptr,
                       [](Context& c, const Args&) { TrimToSelection(c.state); }});
    r.steps.push_back({"silence", {}, "sets the selection to silence", nullptr,
                       [](Context& c, const Args&) { SilenceSelection(c.state); }});
    r.steps.push_back({"insert-silence", {"TIME"},
                       "inserts TIME (h:m:s.mmm, m:s or s) of silence before the selection and selects it",
                       [](const Args& a) { return ParseTimeText(a[0]).error; },
                       [](Context& c, const Args& a) {
                           const double seconds = *ParseTimeText(a[0]).seconds;
                           const auto frames = TimeToFrames(seconds, c.state.wave.SamplesPerSecond());
                           if (!frames) throw std::runtime_error("the silence '" + a[0] + "' is too long");
                           InsertSilence(c.state, *frames);
                       }});
    r.steps.push_back({"analyse", {"SIZE"},
                       "prints 'FREQ DB' lines: the spectrum of the selection (the whole file below 3 samples), "
                       "frames of SIZE, channels mixed",
                       [](const Args& a) { return ExpectFrameSize(a[0]); },
                       [](Context& c, const Args& a) {
                           int32_t n = 0;
                           ParseInt32(a[0], n);
                           PrintSpectrum(c, n, 0);
                       }});
    r.steps.push_back({"analyse-channel", {"SIZE", "C"}, "as analyse, of channel C (1 = left) alone",
                       [](const Args& a) {
                           std::string why = ExpectFrameSize(a[0]);
                           int32_t ch = 0;
                           if (why.empty() && (!ParseInt32(a[1], ch) || ch < 1))
                               why = "expected a channel number from 1, got '" + a[1] + "'";
                           return why;
                       },
                       [](Context& c, const Args& a) {
                           int32_t n = 0, ch = 0;
                           ParseInt32(a[0], n);
                           ParseInt32(a[1], ch);
                           PrintSpectrum(c, n, ch);
                       }});

    r.prints.push_back({"stats", "lines 'NAME CHANNEL VALUE' of the selection (the whole file below 3 samples): "
                                 "peak, peak_dbfs, rms_dbfs, dc_offset, clipped, length_samples, length_time",
                        [](Context& c, std::ostream& o) {
                            for (const StatisticsLine& l : StatisticsLines(ComputeStatistics(c.state)))
                                o << l.name << ' ' << l.channel << ' ' << l.value << '\n';
                        }});
}

}  // namespace sonvira::cli
