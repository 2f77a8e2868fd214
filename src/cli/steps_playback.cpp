/*
 * Registers one step that passes the selection bounds, read when the step runs, and the checked
 * path to the wave, which writes the file itself.
 */
#include "cli/cli.h"

namespace sonvira::cli {

void AddPlaybackSteps(Registry& r) {
    r.steps.push_back({"playfile", {"PATH"},
                       "writes to PATH the playback file of the selection (44-byte 16-bit header and the "
                       "samples) and plays nothing",
                       [](const Args& a) { return ExpectPath(a[0]); }, [](Context& c, const Args& a) {
                           c.state.wave.WritePlayFile(c.state.lngSelStart, c.state.lngSelEnd, a[0]);
                       }});
}

}  // namespace sonvira::cli
