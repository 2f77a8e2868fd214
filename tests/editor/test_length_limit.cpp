// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's limit of 2^31 - 1 values: a command whose result would pass it is refused before
// it starts, with the limit as a time for the file's format, and nothing changes. The documents
// near the limit are pages never touched, so they cost no memory.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/edits.h"
#include "editor/recording.h"
#include "editor/tools.h"
#include "test_edits_fixture.h"
#include "wave/length_limit.h"

namespace sonvira {
namespace {

TEST(LengthLimit, TheLongestDocumentAsATimeForItsFormat) {
    struct Case {
        int32_t rate;
        int16_t channels, bits;
        const char* text;
    };
    const Case cases[] = {
        {48000, 2, 16, "6:12:49 of 16-bit stereo at 48 kHz"},
        {44100, 2, 16, "6:45:47 of 16-bit stereo at 44.1 kHz"},
        {8000, 1, 8, "74:33:55 of 8-bit mono at 8 kHz"},
        {22050, 1, 16, "27:03:11 of 16-bit mono at 22.05 kHz"},
        {11025, 6, 24, "9:01:03 of 24-bit 6-channel at 11.025 kHz"},
    };
    for (const Case& c : cases) EXPECT_EQ(LongestText(c.rate, c.channels, c.bits), c.text);

    // The limit itself fits; one more value, rounded, does not.
    const double max = static_cast<double>(kMaxDocumentValues);
    for (const double fits : {1.0, max, max + 0.4}) EXPECT_NO_THROW(CheckResultLength(fits, 48000, 2, 16)) << fits;
    for (const double over : {max + 1, max + 0.6, 1e300, std::numeric_limits<double>::infinity()}) {
        try {
            CheckResultLength(over, 48000, 2, 16);
            ADD_FAILURE() << over;
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), kErrTooLong);
            EXPECT_STREQ(e.what(), "The result would be longer than the editor can hold (6:12:49 of 16-bit stereo at 48 kHz)");
        }
    }
}

// Every command that grows a document one frame short of the limit is refused at once.
TEST(LengthLimit, AGrowingCommandPastTheLimitChangesNothing) {
    using Run = std::function<void(EditorState&)>;
    const std::pair<const char*, Run> commands[] = {
        {"insert silence", [](EditorState& s) { InsertSilence(s, 1); }},
        {"expand", [](EditorState& s) { Expand(s, 4.0f / 3.0f); }},
        {"paste insert",
         [](EditorState& s) {
             s.intClip = {0, 5, 6};
             s.lngClipRate = 88200;
             s.intClipChannels = 2;
             SetPasteMode(s, kPasteInsert);
             Paste(s);
         }},
        {"recording", [](EditorState& s) { RecordingTake take(s); }},
    };
    for (const auto& [name, run] : commands) {
        SCOPED_TRACE(name);
        test::Doc doc({1, 2, 3, 4, 5, 6, 7, 8}, 2);
        const int32_t full = static_cast<int32_t>(kMaxDocumentValues - 1);  // whole frames
        doc.state.wave.changeSize(full);
        doc.Select(3, 10);
        try {
            run(doc.state);
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), kErrTooLong);
            EXPECT_NE(std::string(e.what()).find("(6:45:47 of 16-bit stereo at 44.1 kHz)"), std::string::npos) << e.what();
        }
        EXPECT_EQ(doc.state.wave.DLen(), full);
        EXPECT_EQ(doc.state.wave.GetD(3), 3);
        EXPECT_EQ(doc.state.lngSelStart, 3);
        EXPECT_EQ(doc.state.lngSelEnd, 10);
        EXPECT_FALSE(doc.state.blnChanged);
        EXPECT_FALSE(doc.state.history.CanUndo());
    }
}

}  // namespace
}  // namespace sonvira
