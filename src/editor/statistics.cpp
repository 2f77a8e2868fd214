// SPDX-License-Identifier: GPL-3.0-or-later
// The level figures of the selection over the document's own values, of any held type.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "editor/channels.h"
#include "editor/command_runner.h"
#include "editor/time_text.h"
#include "editor/tools.h"
#include "wave/parallel.h"
#include "wave/sample_reading.h"

namespace sonvira {

namespace {

std::string Fixed2(double v) {
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    if (std::fabs(v) < 0.005) v = 0;  // no "-0.00"
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, res.ptr);
}

__extension__ typedef __int128 Int128;

// Sums that no order of adding changes, so that the figures never depend on the thread count:
// integers in integers (squares of 32-bit values in 128 bits), floats in double over a fixed
// block grid.
template <class T>
struct ChannelSums {
    using Sum = std::conditional_t<std::is_same_v<T, float>, double, int64_t>;
    using Squares = std::conditional_t<std::is_same_v<T, float>, double,
                                       std::conditional_t<std::is_same_v<T, int16_t>, int64_t, Int128>>;
    double lo = 0, hi = 0;
    Sum sum = 0;
    Squares squares = 0;
    int64_t clipped = 0, n = 0;  // n: the finite values
    int64_t all = 0;
};

// The sums of each channel over `count` values from a frame's first, on all cores by blocks of
// frames, reporting between rounds (a long file takes a moment; Cancel stops it). NaN and
// infinities are left out; a value at either end of the integer range, or a float at or beyond
// full scale, counts as clipped.
template <class T>
std::vector<ChannelSums<T>> SumChannels(const T* p, int64_t count, int32_t C, const SampleFormat& f) {
    const int64_t frames = (count + C - 1) / C;
    const int64_t block = std::max<int64_t>(1, kParallelBlock / C);
    const double lowest = static_cast<double>(f.MinValue()), highest = static_cast<double>(f.MaxValue());
    std::vector<ChannelSums<T>> parts(static_cast<size_t>((frames + block - 1) / block * C));
    ForEachRound(
        frames, [](int64_t done, int64_t total) { CurrentProgress().Advance(done, total); },
        [&](int64_t b, int64_t e) {
            ChannelSums<T>* const part = parts.data() + (b / block) * C;
            for (int64_t i = b * C; i < std::min(count, e * C); ++i) {
                ChannelSums<T>& s = part[i % C];
                ++s.all;
                if (!IsFiniteValue(p[i])) continue;
                const T v = p[i];
                s.lo = std::min(s.lo, static_cast<double>(v));
                s.hi = std::max(s.hi, static_cast<double>(v));
                s.sum += v;
                s.squares += static_cast<typename ChannelSums<T>::Squares>(v) * v;
                if constexpr (std::is_same_v<T, float>) s.clipped += std::fabs(v) >= 1.0f;
                else s.clipped += (v == lowest) | (v == highest);
                ++s.n;
            }
        },
        block);
    std::vector<ChannelSums<T>> sums(static_cast<size_t>(C));
    for (size_t k = 0; k < parts.size(); ++k) {
        ChannelSums<T>& s = sums[k % static_cast<size_t>(C)];
        const ChannelSums<T>& q = parts[k];
        s.lo = std::min(s.lo, q.lo);
        s.hi = std::max(s.hi, q.hi);
        s.sum += q.sum;
        s.squares += q.squares;
        s.clipped += q.clipped;
        s.n += q.n;
        s.all += q.all;
    }
    return sums;
}

}  // namespace

Statistics ComputeStatistics(const EditorState& state) {
    const clsWaveFile& w = state.wave;
    const int32_t L = w.DLen();
    Statistics st;
    st.wholeFile = !state.SelectionCounts();
    st.range = st.wholeFile ? SampleRange{1, L} : WholeFrameSelection(state);
    const int32_t C = std::max<int32_t>(w.GetNoOfChannels(), 1);
    st.rate = w.SamplesPerSecond();
    st.seconds = st.rate > 0 ? static_cast<double>(st.range.Count()) / C / st.rate : 0.0;
    st.isFloat = w.Format().IsFloat();
    // 16-bit levels are against 32767 as they always were; wider ones against 2^(B-1) or 1.0.
    const double full = w.Format().type == SampleType::kInt16 ? kFullScale : w.Format().FullScale();
    const auto levelDb = [full](double magnitude) {
        return magnitude > 0 ? 20.0 * std::log10(magnitude / full) : -std::numeric_limits<double>::infinity();
    };

    const auto chosen = ChosenChannel(state);
    st.firstChannel = chosen ? *chosen : 0;
    w.VisitValues([&](auto values) {
        const auto* const p = values.data() + (st.range.first - 1);
        const auto sums = SumChannels(p, st.range.Count(), C, w.Format());
        for (const auto& s : sums) {
            if (chosen && &s != &sums[static_cast<size_t>(*chosen)]) continue;
            ChannelStatistics cs;
            cs.peak = std::max(-s.lo, s.hi);
            cs.peakDb = levelDb(cs.peak);
            cs.rmsDb = s.n ? levelDb(std::sqrt(static_cast<double>(s.squares) / static_cast<double>(s.n)))
                           : -std::numeric_limits<double>::infinity();
            cs.dcOffset = s.n ? static_cast<double>(s.sum) / static_cast<double>(s.n) : 0.0;
            cs.clipped = s.clipped;
            cs.samples = s.all;
            st.channels.push_back(cs);
        }
    });
    return st;
}

std::vector<StatisticsLine> StatisticsLines(const Statistics& stats) {
    std::vector<StatisticsLine> lines;
    const auto add = [&](const char* name, auto value) {
        for (size_t c = 0; c < stats.channels.size(); ++c)
            lines.push_back({name, static_cast<int>(c) + stats.firstChannel + 1, value(stats.channels[c])});
    };
    add("peak", [&](const ChannelStatistics& c) {
        if (!stats.isFloat) return std::to_string(static_cast<int64_t>(c.peak));
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(c.peak), std::chars_format::general, 9);
        return std::string(buf, r.ptr);
    });
    add("peak_dbfs", [](const ChannelStatistics& c) { return Fixed2(c.peakDb); });
    add("rms_dbfs", [](const ChannelStatistics& c) { return Fixed2(c.rmsDb); });
    add("dc_offset", [](const ChannelStatistics& c) { return Fixed2(c.dcOffset); });
    add("clipped", [](const ChannelStatistics& c) { return std::to_string(c.clipped); });
    add("length_samples", [](const ChannelStatistics& c) { return std::to_string(c.samples); });
    add("length_time", [&](const ChannelStatistics&) { return FormatTimeText(stats.seconds); });
    return lines;
}

}  // namespace sonvira
