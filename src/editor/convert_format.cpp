// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/convert_format.h"

#include "editor/command_runner.h"
#include "wave/error.h"
#include "wave/large_buffer.h"
#include "wave/parallel.h"

namespace sonvira {

std::optional<SampleFormat> FormatOfWord(const std::string& word) {
    if (word == "uint8") return SampleFormat::Int(8);
    if (word == "int16") return SampleFormat::Int(16);
    if (word == "int24") return SampleFormat::Int(24);
    if (word == "int32") return SampleFormat::Int(32);
    if (word == "float32") return SampleFormat::Float32();
    return std::nullopt;
}

namespace {

// Values of type S and format `from` at `in` as values of type T and format `to` at `out`, on
// all cores in rounds that report.
template <class S, class T>
void ConvertRun(const S* in, const SampleFormat& from, T* out, const SampleFormat& to, int64_t n, Edit& edit) {
    ForEachRound(
        n, [&edit](int64_t done, int64_t total) { edit.progress.Advance(done, total); },
        [=](int64_t b, int64_t e) {
            for (int64_t i = b; i < e; ++i) out[i] = FromDouble<T>(ConvertValue(static_cast<double>(in[i]), from, to), to);
        });
}

}  // namespace

void ConvertFormat(EditorState& state, const SampleFormat& to) {
    if (!state.wave.HasSamples()) ThrowOutOfRange();
    if (state.wave.Format() == to) return;
    RunCommand(state, [to](Edit& edit) {
        const SampleFormat from = edit.state.wave.Format();
        const int64_t n = edit.state.wave.DLen();
        edit.Reformat(to, [&](const SampleBuffer& old, SampleBuffer& out) {
            try {
                ReserveLarge(out, static_cast<size_t>(n * to.UnitsPerValue()));
                out.resize(static_cast<size_t>(n * to.UnitsPerValue()));
            } catch (const std::bad_alloc&) {
                ThrowOutOfMemory();
            }
            VisitType(from.type, [&](auto source) {
                using S = typename decltype(source)::type;
                VisitType(to.type, [&](auto target) {
                    using T = typename decltype(target)::type;
                    ConvertRun(reinterpret_cast<const S*>(old.data()), from, reinterpret_cast<T*>(out.data()), to, n, edit);
                });
            });
        });
    });
}

}  // namespace sonvira
