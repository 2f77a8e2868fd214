// SPDX-License-Identifier: GPL-3.0-or-later
// Writing WAV files back: the kept header with its sizes brought up to date, the 8-bit
// conversion, the playback file, and saves that fail without harming the old file.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "support/as_user.h"
#include "support/error_of.h"
#include "support/wav_bytes.h"
#include "support/wave_fixture.h"
#include "wave/play_file.h"
#include "wave/wave_file.h"

namespace sonvira {
namespace {

using test::Bytes;
using test::MakeWav;
using test::WavShape;

// Exercises saving by building a WAV image in memory, opening it through the fixture, editing
// samples and comparing the bytes on disk with a second image built for the expected result. Where
// a whole-file comparison is not enough, single header fields are read as little-endian numbers:
// the RIFF size at offset 4 (file length less 8) and the data size at offset 40. Sample positions
// passed to the wave object count from 1, while offsets into the saved bytes count from 0, with
// samples starting at 44 in a plain header.
int32_t Le32At(const Bytes& b, size_t at) {
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

class Writer : public test::WaveFileFixture {
protected:
    // A failed ASSERT_TRUE leaves only this helper; the calling test records the failure and runs
    // on.
    void Load(const Bytes& bytes) { ASSERT_TRUE(Open(bytes)); }
};

TEST_F(Writer, UneditedSixteenBitFileSavesByteIdentical) {
    WavShape s;
    s.channels = 2;
    // The five-byte body is odd, so RIFF puts a pad byte after it, and the data chunk no longer
    // starts at its usual offset.
    s.between = test::Chunk("LIST", {'I', 'N', 'F', 'O', 'x'});
    s.data = test::Samples16({1, -1, 32767, -32768});
    const Bytes file = MakeWav(s);
    Load(file);
    wave.SaveFile();
    EXPECT_EQ(test::ReadBytes(path), file);
}

TEST_F(Writer, ChunksAfterDataAreKeptInOrderBehindThePadByte) {
    WavShape s;
    s.data = test::Samples16({4, 5, 6});
    s.after = test::Chunk("cue ", Bytes(12, 7));
    const Bytes odd = test::Chunk("LIST", {'I', 'N', 'F', 'O', 'a'});
    s.after.insert(s.after.end(), odd.begin(), odd.end());
    Load(MakeWav(s));
    wave.SaveFile();
    EXPECT_EQ(test::ReadBytes(path), MakeWav(s));
    // After an edit to an odd count of 8-bit samples the pad byte comes before the chunks, and
    // the RIFF size counts all of it.
    s.bits = 8;
    s.data = {128, 128};
    Load(MakeWav(s));
    wave.changeSize(3);
    wave.SaveFile();
    const Bytes saved = test::ReadBytes(path);
    // The third sample was added as 0, which is 128 in 8-bit form. The fourth byte stands in for
    // the pad, so MakeWav counts it in the RIFF size as wanted.
    s.data = {128, 128, 128, 0};
    Bytes expect = MakeWav(s);
    // MakeWav took the pad for a sample and wrote 4 here; the data size must leave the pad out.
    test::Set32(expect, 40, 3);
    EXPECT_EQ(saved, expect);
    EXPECT_EQ(Le32At(saved, 4), static_cast<int32_t>(saved.size() - 8));
}

TEST_F(Writer, SizesFollowTheLengthAndOverwrittenFilesEndWithTheNewData) {
    for (uint16_t bits : {uint16_t{16}, uint16_t{8}}) {
        WavShape s;
        s.bits = bits;
        // Both widths start with 200 samples, so cutting to 5 must also shorten the file.
        s.data = Bytes(bits == 16 ? 400 : 200, 128);
        Load(MakeWav(s));
        wave.changeSize(5);
        wave.SaveFile();  // over the longer file it was read from
        const Bytes saved = test::ReadBytes(path);
        const size_t sampleBytes = bits == 16 ? 10 : 5;
        // With 8 bits this is 49: an odd data chunk gets no pad byte when no chunk follows it.
        ASSERT_EQ(saved.size(), 44 + sampleBytes) << bits;
        EXPECT_EQ(Le32At(saved, 40), static_cast<int32_t>(sampleBytes));
        EXPECT_EQ(Le32At(saved, 4), static_cast<int32_t>(saved.size() - 8));
        // Saving also updates the header held in memory, not just the copy on disk.
        EXPECT_EQ(Le32At(wave.Header(), 40), static_cast<int32_t>(sampleBytes));
    }
}

// Every byte value among bytes that pull the mean from far below to far above 0: saved with no
// edit, every byte is the same again; a changed sample changes its byte alone.
TEST_F(Writer, EightBitFileSavesBackItsOwnBytes) {
    for (const uint8_t pull : {0, 1, 60, 127, 128, 129, 200, 254, 255}) {
        for (const size_t count : {size_t{0}, size_t{300}, size_t{20000}}) {
            SCOPED_TRACE(testing::Message() << count << " bytes " << int(pull));
            Bytes bytes(count, pull);
            for (int b = 0; b < 256; ++b) bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), static_cast<uint8_t>(b));
            const Bytes original = test::Wav8(bytes);
            Load(original);
            std::map<int16_t, std::set<uint8_t>> bytesOf;
            for (size_t i = 0; i < bytes.size(); ++i) bytesOf[wave.GetD(static_cast<int32_t>(i + 1))].insert(bytes[i]);
            for (const auto& [value, loadedFrom] : bytesOf) EXPECT_EQ(loadedFrom.size(), 1u) << "bytes load alike as " << value;
            wave.SaveFile();
            ASSERT_EQ(Saved(), original);
            // The mean is the document's, not the edited samples': a second save is the same.
            const int32_t at = wave.DLen() / 2 + 3;
            wave.PutD(at, static_cast<int16_t>(wave.GetD(at) / 2));
            wave.SaveFile();
            wave.SaveFile();
            const Bytes edited = Saved();
            ASSERT_EQ(edited.size(), original.size());
            for (size_t i = 0; i < original.size(); ++i)
                if (i != 44 + static_cast<size_t>(at - 1)) ASSERT_EQ(edited[i], original[i]) << i;
        }
    }
}

TEST_F(Writer, EightBitBackConversion) {
    // Changed samples of a file of 128s (mean 0).
    const std::vector<std::pair<int16_t, uint8_t>> table = {
        {0, 128}, {32767, 255}, {-32767, 1}, {-32768, 1}, {129, 128}, {130, 129}};
    Load(test::Wav8(Bytes(table.size(), 128)));
    for (size_t i = 0; i < table.size(); ++i) wave.PutD(static_cast<int32_t>(i + 1), table[i].first);
    wave.SaveFile();
    const Bytes out = test::ReadBytes(path);
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(out[44 + i], table[i].second) << table[i].first;
}

TEST_F(Writer, SaveAsMakesTheNewFileTheObjectsAndACopyDoesNot) {
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "Save a Copy" : "Save As");
        Load(test::Wav16({1, 2, 3}));
        wave.PutD(1, 100);
        const std::string other = dir.File("b.wav");
        EXPECT_FALSE(copy ? wave.SaveCopy(other) : (wave.SaveFile(other), false));
        EXPECT_EQ(test::ReadBytes(other), test::Wav16({100, 2, 3}));
        EXPECT_EQ(wave.Path(), copy ? path : other);
        wave.PutD(2, 200);
        wave.SaveFile();
        EXPECT_EQ(test::ReadBytes(path), test::Wav16(copy ? std::vector<int16_t>{100, 200, 3} : std::vector<int16_t>{1, 2, 3}));
        EXPECT_EQ(test::ReadBytes(other), test::Wav16(copy ? std::vector<int16_t>{100, 2, 3} : std::vector<int16_t>{100, 200, 3}));
    }
}

TEST_F(Writer, DataSizeIsFormedInSixtyFourBits) {
    // 134,217,728 samples: DLen x 16 no longer fits 32 bits, the file does.
    const int32_t n = 134217728;
    Load(test::Wav16({1, 2}));
    wave.changeSize(n);
    wave.PutD(n, -7);
    wave.SaveFile();
    {
        // Reads only the header and seeks for the length, so the large file is not loaded again.
        std::ifstream f(path, std::ios::binary);
        Bytes head(44);
        f.read(reinterpret_cast<char*>(head.data()), 44);
        EXPECT_EQ(Le32At(head, 40), 2 * n);
        EXPECT_EQ(Le32At(head, 4), 36 + 2 * n);
        f.seekg(0, std::ios::end);
        EXPECT_EQ(static_cast<int64_t>(f.tellg()), 44 + 2 * static_cast<int64_t>(n));
    }
    std::filesystem::remove(path);
}

TEST_F(Writer, ObjectWithoutSamplesFailsBeforeTouchingTheFile) {
    clsWaveFile empty;
    const std::string target = dir.File("never.wav");
    try {
        empty.SaveFile(target);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), kErrOutOfRange);
    }
    // The refusal has to come before the target is created, or an empty file would stay behind.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(Writer, FailedWriteLeavesTheOldFileWhole) {
    // A file-size limit makes the write fail part-way with a real I/O error.
    Load(test::Wav16(std::vector<int16_t>(4000, 5)));
    const Bytes before = test::ReadBytes(path);
    // The new file would need 80,044 bytes, well over the 20,000 allowed below, while the old one
    // has 8,044.
    wave.changeSize(40000);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // The default action of SIGXFSZ ends the process; when it is ignored, the write returns an
    // error instead.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again afterwards.
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int number = 0;
    try {
        wave.SaveFile();
    } catch (const Error& e) {
        number = e.Number();
    }
    // The limit holds for the whole process, so it is lifted before any check that writes or could
    // leave the test.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_NE(number, 0);
    EXPECT_EQ(test::ReadBytes(path), before);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1u) << "the temporary file must be gone";
}

TEST_F(Writer, MissingFolderIsAnErrorAndExistingPermissionsAreKept) {
    Load(test::Wav16({1, 2, 3}));
    EXPECT_THROW(wave.SaveFile(dir.File("no/such/folder.wav")), Error);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    wave.SaveFile();
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission and special bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Writer, ReadOnlyFileIsNotReplaced) {
    // In a folder the user may write: a rename would get past the file's own bits.
    Load(test::Wav16({1, 2, 3}));
    const Bytes before = test::ReadBytes(path);
    // The folder is open to everyone, so a refusal can only come from the file's own mode.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    test::GiveToUnprivileged(path);
    // With this edit, a file replaced by mistake would differ from the bytes kept above.
    wave.PutD(1, 9);
    // Mode bits do not hold back root, hence the other user. The lambda returns an empty string
    // for the expected error and the number as text otherwise.
    const std::string report = test::AsUnprivilegedUser([&]() -> std::string {
        const int number = test::ErrorOf([&] { wave.SaveFile(); });
        return number == kErrPathAccess ? "" : "error " + std::to_string(number);
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(test::ReadBytes(path), before);
}

TEST_F(Writer, PlayFileHasTheFixedSixteenBitHeader) {
    Load(test::Wav16({10, 20, 30, 40, 50}));
    const std::string play = dir.File("temp.wav");
    // Both ends are included: samples 2 to 4 make 6 bytes, so 50 in the file and 42 as RIFF size.
    wave.WritePlayFile(2, 4, play);
    const Bytes b = test::ReadBytes(play);
    ASSERT_EQ(b.size(), 50u);
    EXPECT_EQ(Le32At(b, 4), 42);
    EXPECT_EQ(Le32At(b, 40), 6);
    EXPECT_EQ(b, test::Wav16({20, 30, 40}));

    struct Case {
        Bytes file;
        int32_t bytesPerSecond;
        int align;
    };
    // Rates follow from 16-bit output, even for the 8-bit source: 11025 x 1 x 2 = 22050 and 44100
    // x 2 x 2 = 176400.
    const std::vector<Case> cases = {{test::Wav8({1, 2, 3}, 1, 11025), 22050, 2},
                                     {test::Wav16({1, 2, 3, 4}, 2, 44100), 176400, 4}};
    for (const auto& c : cases) {
        Load(c.file);
        wave.WritePlayFile(1, 3, play);
        const Bytes h = test::ReadBytes(play);
        EXPECT_EQ(Le32At(h, 28), c.bytesPerSecond);
        EXPECT_EQ(h[32], c.align);
        EXPECT_EQ(h[34], 16);
    }
    EXPECT_THROW(wave.WritePlayFile(0, 2, dir.File("bad.wav")), Error);
    // The last case is still loaded and has four samples, so 5 is one past the end.
    EXPECT_THROW(wave.WritePlayFile(2, 5, dir.File("bad.wav")), Error);
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.wav")));
}

// The sound to play holds the whole frames of the range; the playback file every value of it.
TEST_F(Writer, SoundOfARangeAndItsPlayFile) {
    Load(test::Wav16({1, 2, 3, 4, 5, 6, 7, 8}, 2, 22050));
    const PlaySound sound = wave.SoundOf(2, 6);
    EXPECT_EQ(sound.Channels(), 2);
    EXPECT_EQ(sound.FramesPerSecond(), 22050);
    EXPECT_EQ(sound.Frames(), 2);
    auto values = [](std::span<const int16_t> s) { return std::vector<int16_t>(s.begin(), s.end()); };
    EXPECT_EQ(values(sound.Values()), (std::vector<int16_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(values(sound.FrameRange(0, 99)), (std::vector<int16_t>{2, 3, 4, 5}));
    EXPECT_EQ(values(sound.FrameRange(1, 1)), (std::vector<int16_t>{4, 5}));
    for (auto [first, count] : {std::pair{2, 1}, {-1, 2}, {0, 0}}) EXPECT_TRUE(sound.FrameRange(first, count).empty());
    EXPECT_THROW(wave.SoundOf(0, 2), Error);
    EXPECT_THROW(wave.SoundOf(5, 9), Error);
    EXPECT_THROW(wave.SoundOf(4, 3), Error);

    // The background writer gives the bytes WritePlayFile gives, the newest request last.
    const std::string direct = dir.File("direct.wav"), play = dir.File("temp.wav");
    wave.WritePlayFile(2, 6, direct);
    std::vector<std::string> errors;
    {
        PlayFileWriter writer;
        writer.onError = [&](const Text& e) { errors.push_back(e.English()); };
        writer.Write(wave.SoundOf(1, 8), play);
        writer.Write(sound, play);
        writer.Wait();
        EXPECT_EQ(test::ReadBytes(play), test::ReadBytes(direct));
        EXPECT_TRUE(errors.empty());
        // A folder that is a file is reported, not written through.
        writer.Write(sound, direct + "/temp.wav");
        writer.Wait();
        EXPECT_EQ(errors.size(), 1u);
    }
}

TEST(PlayFile, FolderMadePrivateOnFirstPlayAndEverythingGoneAtTheEnd) {
    test::TempDir dir;
    const std::string runtime = dir.File("run"), kept = dir.File("kept");
    std::filesystem::create_directory(kept);
    const PlaySound sound({1, 2, 3, 4}, 1, 8000);
    std::vector<std::string> errors;
    {
        PlayFileWriter writer;
        writer.onError = [&](const Text& e) { errors.push_back(e.English()); };
        writer.Wait();
        EXPECT_FALSE(std::filesystem::exists(runtime)) << "nothing is made before anything plays";
        for (const std::string& folder : {runtime + "/sonvira", kept, runtime + "/sonvira"}) {
            writer.Write(sound, folder + "/temp.wav");
            writer.Wait();
        }
        struct stat st {};
        ASSERT_EQ(::stat((runtime + "/sonvira").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(std::filesystem::exists(runtime + "/sonvira/temp.wav"));
    }
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(std::filesystem::exists(runtime)) << "the folders it made go with their file";
    EXPECT_TRUE(std::filesystem::exists(kept)) << "a folder it found stays";
    EXPECT_TRUE(std::filesystem::is_empty(kept));
}

}  // namespace
}  // namespace sonvira
