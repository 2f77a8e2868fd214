// SPDX-License-Identifier: GPL-3.0-or-later
// Save As and Save a Copy as the document sees them: which file a later Save writes, the
// identity it checks there, unsaved changes, and the journal's origin after them.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "editor/document.h"
#include "editor/edits.h"
#include "editor/journal.h"
#include "support/error_of.h"
#include "test_edits_fixture.h"

namespace sonvira::test {
namespace {

std::string Opened(const Doc& doc) { return doc.dir.File("open.wav"); }

// Another program rewrites `path` (its time moved on, so that the write is seen within a tick).
void Overwrite(const std::string& path, const Bytes& bytes) {
    WriteBytes(path, bytes);
    const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), later, 0);
}

TEST(SaveAs, TheNewFileIsTheDocumentFromThenOn) {
    Doc doc(Ramp(6));
    const std::string b = doc.dir.File("b.wav");
    doc.Select(1, 2);
    Amplify(doc.state, 2.0f);
    SaveAsDocument(doc.state, b);
    EXPECT_FALSE(doc.state.blnChanged);
    EXPECT_EQ(doc.state.wave.Path(), b);
    doc.Select(3, 3);
    Delete(doc.state);
    SaveDocument(doc.state);
    EXPECT_EQ(ReadBytes(b), Wav16({2, 4, 4, 5, 6}));
    EXPECT_EQ(ReadBytes(Opened(doc)), Wav16(Ramp(6)));  // the file the user meant to keep

    // Save checks the new file for other writers, no longer the old one.
    Overwrite(Opened(doc), Wav16({9}));
    Delete(doc.state);
    SaveDocument(doc.state);
    Overwrite(b, Wav16({7, 7}));
    Delete(doc.state);
    EXPECT_EQ(ErrorOf([&] { SaveDocument(doc.state); }), kErrFileChanged);
    EXPECT_EQ(ReadBytes(b), Wav16({7, 7}));
}

TEST(SaveAs, ACopyChangesNothingButTheFileItWrites) {
    Doc doc(Ramp(4));
    const std::string copy = doc.dir.File("copy.wav");
    doc.Select(1, 1);
    Delete(doc.state);
    SaveCopyDocument(doc.state, copy);
    EXPECT_EQ(ReadBytes(copy), Wav16({2, 3, 4}));
    EXPECT_TRUE(doc.state.blnChanged);
    EXPECT_TRUE(doc.state.history.CanUndo());
    EXPECT_EQ(doc.state.wave.Path(), Opened(doc));
    SaveDocument(doc.state);
    EXPECT_EQ(ReadBytes(Opened(doc)), Wav16({2, 3, 4}));
    // A copy onto the document's own file is a save of it, and Save then finds it as it left it.
    Delete(doc.state);
    SaveCopyDocument(doc.state, Opened(doc));
    EXPECT_FALSE(doc.state.blnChanged);
    Delete(doc.state);
    EXPECT_EQ(ErrorOf([&] { SaveDocument(doc.state); }), 0);
    EXPECT_EQ(ReadBytes(Opened(doc)), Wav16({4}));
}

TEST(SaveAs, AnUntitledDocumentTakesTheNameOfItsSaveButNotOfACopy) {
    Doc doc(Ramp(2));
    NewDocument(doc.state, NewFormat{8000, 1, 16, 3});
    const std::string copy = doc.dir.File("copy.wav"), named = doc.dir.File("named.wav");
    SaveCopyDocument(doc.state, copy);
    EXPECT_TRUE(doc.state.wave.Path().empty());
    EXPECT_NE(ErrorOf([&] { SaveDocument(doc.state); }), 0);
    SaveAsDocument(doc.state, named);
    EXPECT_EQ(doc.state.wave.Path(), named);
    doc.Select(1, 1);
    Delete(doc.state);
    SaveDocument(doc.state);
    EXPECT_EQ(ReadBytes(named), Wav16({0, 0}, 1, 8000));
    EXPECT_EQ(ReadBytes(copy), Wav16({0, 0, 0}, 1, 8000));
}

TEST(SaveAs, TheJournalAfterASaveAsStartsFromTheNewFile) {
    Doc doc(Ramp(3000));
    DocumentJournal journal(doc.dir.File("recovery"));
    journal.Attach(doc.state);
    const std::string b = doc.dir.File("b.wav");
    doc.Select(1, 10);
    Amplify(doc.state, 2.0f);
    SaveAsDocument(doc.state, b);
    journal.End();  // as the window does after any save
    Delete(doc.state);
    journal.Flush();
    const auto contents = ReadJournal(journal.JournalPath());
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->origin.path, b);
    EXPECT_TRUE(OriginalUnchanged(contents->origin));
}

TEST(SaveAs, ANameWithoutExtensionGetsWav) {
    const std::pair<const char*, const char*> cases[] = {
        {"noext", "noext.wav"},           {"/tmp/take.wav", "/tmp/take.wav"},
        {"/tmp/a.b/noext", "/tmp/a.b/noext.wav"}, {"take.WAV", "take.WAV"},
        {"take.2", "take.2"},             {"/tmp/.hidden", "/tmp/.hidden.wav"},
    };
    for (const auto& [typed, saved] : cases) EXPECT_EQ(WithWavExtension(typed), saved) << typed;
}

}  // namespace
}  // namespace sonvira::test
