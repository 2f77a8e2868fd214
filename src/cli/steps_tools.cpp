// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum analyser's steps and the statistics' print target.

#include <charconv>
#include <ostream>

#include "cli/cli.h"
#include "editor/tools.h"
#include "views/analyser.h"

namespace sonvira::cli {

namespace {

// Returns an empty string to accept and the reason to refuse. The size is tested only once the
// text has parsed: "300" parses but is refused, since it is no power of two.
std::string ExpectFrameSize(const std::string& text) {
    int32_t n = 0;
    if (!ParseInt32(text, n) || !ValidAnalyserFrame(n))
        return "expected a frame size that is a power of two from 256 to 65536, got '" + text + "'";
    return {};
}

// Writes one line per result value, its frequency and then its level, both with six significant
// digits whatever the locale.
void PrintSpectrum(Context& c, int32_t size, int channel) {
    const AnalyserResult res = AnalyseSelection(c.state, {size, channel});
    std::string buf;
    // Two numbers at this precision take about 13 characters each at most, plus the space and
    // newline, so the conversions cannot run out of room.
    char num[64];
    for (size_t k = 0; k < res.db.size(); ++k) {
        // to_chars writes no terminator; its end pointer is where the separator goes and the
        // second number follows.
        auto r = std::to_chars(num, num + sizeof num, res.FrequencyOf(k), std::chars_format::general, 6);
        *r.ptr++ = ' ';
        r = std::to_chars(r.ptr, num + sizeof num, res.db[k], std::chars_format::general, 6);
        *r.ptr++ = '\n';
        buf.append(num, r.ptr);
        // Flushing past 60000 characters keeps the buffer small and spares the stream a write per
        // line.
        if (buf.size() > 60000) {
            *c.out << buf;
            buf.clear();
        }
    }
    *c.out << buf;
}

}  // namespace

void AddToolSteps(Registry& r) {
    r.bindings.push_back({"mnuSpectrum",
                          [](Context& c, const Args& a) {
                              int32_t n = 0;
                              // The result can be ignored because the checker below has parsed the
                              // same text.
                              ParseInt32(a[0], n);
                              // Channel 0 is reachable only through this binding; the next one
                              // refuses numbers below 1.
                              PrintSpectrum(c, n, 0);
                          },
                          {}, [](const Args& a) { return ExpectFrameSize(a[0]); }});
    r.bindings.push_back({"cliAnalyseChannel",
                          [](Context& c, const Args& a) {
                              int32_t n = 0, ch = 0;
                              ParseInt32(a[0], n);
                              ParseInt32(a[1], ch);
                              PrintSpectrum(c, n, ch);
                          },
                          {}, [](const Args& a) {
                              std::string why = ExpectFrameSize(a[0]);
                              int32_t ch = 0;
                              // The channel is looked at only when the frame size passed, so the
                              // first wrong argument is the one reported.
                              if (why.empty() && (!ParseInt32(a[1], ch) || ch < 1))
                                  why = "expected a channel number from 1, got '" + a[1] + "'";
                              return why;
                          }});

    r.prints.push_back({"stats", "lines 'NAME CHANNEL VALUE' of the selection (the whole file below 3 samples): "
                                 "peak, peak_dbfs, rms_dbfs, dc_offset, clipped, length_samples, length_time",
                        [](Context& c, std::ostream& o) {
                            for (const StatisticsLine& l : StatisticsLines(ComputeStatistics(c.state)))
                                o << l.name << ' ' << l.channel << ' ' << l.value << '\n';
                        }});
}

}  // namespace sonvira::cli
