// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds journals built from arbitrary bytes to the journal's reader and to the recovery. The
// origin is that of a small stereo file made here; the records' payloads come from the input,
// or are real records (named commands and steps among them) with input bytes written over them,
// and every record's length and checksum are made to hold, so that what is tried is the fields.
// Neither the reading nor the replay may crash, throw or read out of bounds; a recovered
// document has its selection inside it, and its steps undo and redo.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/channels.h"
#include "editor/command_runner.h"
#include "editor/document.h"
#include "editor/edits.h"
#include "editor/journal.h"
#include "editor/journal_format.h"
#include "editor/tools.h"
#include "wave/message_sink.h"

namespace {

using namespace sonvira;
using Bytes = std::vector<uint8_t>;

[[noreturn]] void Fail(const char* what, int line) {
    std::fprintf(stderr, "fuzz_journal_reader: broken at line %d: %s\n", line, what);
    std::abort();
}
#define CHECK(cond)                         \
    do {                                    \
        if (!(cond)) Fail(#cond, __LINE__); \
    } while (0)

struct Record {
    uint32_t kind;
    Bytes payload;
};

Bytes ReadAll(const std::string& path) {
    Bytes b;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return b;
}

// The records of a real journal: [0] the origin, then edits of every kind the writer makes.
std::vector<Record> RealRecords(const std::string& folder) {
    const std::string wav = folder + "/open.wav";
    {
        clsWaveFile made;
        made.NewFile(8000, 2, 16, 4000);
        int16_t* p = made.MutableSamples().data();
        for (int i = 0; i < 4000; ++i) p[i] = static_cast<int16_t>((i * 7919) % 30011 - 15000);
        made.SaveFile(wav);
    }
    static NullMessageSink sink;
    EditorState s;
    s.messages = &sink;
    CHECK(OpenDocument(s, wav));
    DocumentJournal::nameCommandsFrom = 0;
    std::string path;
    {
        DocumentJournal journal(folder + "/recovery");
        journal.Attach(s);
        const auto all = [&s] { s.lngSelStart = 1, s.lngSelEnd = s.wave.DLen(); };
        all();
        Gain(s, 2.5);
        s.lngSelStart = 101, s.lngSelEnd = 900;
        Copy(s);
        Delete(s);
        all();
        Normalize(s, -1.0);
        Undo(s);
        Redo(s);
        SwapLeftRight(s);
        MixToMono(s);
        Undo(s);
        SetPasteMode(s, kPasteInsert);
        s.lngSelStart = s.lngSelEnd = 51;
        Paste(s);
        journal.Flush();
        path = journal.JournalPath();
    }
    const Bytes b = ReadAll(path);
    std::vector<Record> out;
    for (size_t p = 8; p + 20 <= b.size();) {
        uint32_t kind = 0;
        uint64_t length = 0;
        std::memcpy(&kind, b.data() + p + 4, 4);
        std::memcpy(&length, b.data() + p + 8, 8);
        if (p + 20 + length > b.size()) break;
        out.push_back({kind, Bytes(b.begin() + static_cast<std::ptrdiff_t>(p + 16),
                                   b.begin() + static_cast<std::ptrdiff_t>(p + 16 + length))});
        p += 20 + length;
    }
    CHECK(out.size() > 8);
    return out;
}

std::string g_folder;

const std::vector<Record>& Real() {
    static const std::vector<Record> records = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "fuzz_journal_XXXXXX").string();
        CHECK(::mkdtemp(dir.data()) != nullptr);
        // The origin names this file: it stays while the target runs.
        g_folder = dir;
        std::atexit([] { std::filesystem::remove_all(g_folder); });
        return RealRecords(dir);
    }();
    return records;
}

void Put(Bytes& file, const Record& r) {
    const uint64_t length = r.payload.size();
    const uint32_t crc = journal_format::Crc(r.kind, length, r.payload.data(), r.payload.size());
    const uint8_t* m = reinterpret_cast<const uint8_t*>(&journal_format::kRecordMagic);
    file.insert(file.end(), m, m + 4);
    file.insert(file.end(), reinterpret_cast<const uint8_t*>(&r.kind), reinterpret_cast<const uint8_t*>(&r.kind) + 4);
    file.insert(file.end(), reinterpret_cast<const uint8_t*>(&length), reinterpret_cast<const uint8_t*>(&length) + 8);
    file.insert(file.end(), r.payload.begin(), r.payload.end());
    file.insert(file.end(), reinterpret_cast<const uint8_t*>(&crc), reinterpret_cast<const uint8_t*>(&crc) + 4);
}

// Chunks of the input: a selector byte, a 16-bit length, that many bytes. Selectors below 8 make
// a record of that kind from the bytes; the others take a real record and write the bytes over
// it at the offset their first two give.
Bytes JournalOf(const uint8_t* data, size_t size) {
    const std::vector<Record>& real = Real();
    Bytes file(journal_format::kFileMagic, journal_format::kFileMagic + 8);
    Put(file, real[0]);
    for (size_t at = 0; at + 3 <= size;) {
        const uint8_t sel = data[at];
        const size_t n = std::min<size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
        const uint8_t* bytes = data + at + 3;
        at += 3 + n;
        Record r;
        if (sel < 8) {
            r = {sel, Bytes(bytes, bytes + n)};
        } else {
            r = real[1 + sel % (real.size() - 1)];
            if (n >= 2 && !r.payload.empty()) {
                const size_t off = (bytes[0] | bytes[1] << 8) % r.payload.size();
                for (size_t k = 2; k < n && off + k - 2 < r.payload.size(); ++k) r.payload[off + k - 2] = bytes[k];
            }
        }
        Put(file, r);
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes file = JournalOf(data, size);
    const int fd = ::memfd_create("journal", MFD_CLOEXEC);
    CHECK(fd >= 0);
    CHECK(::write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size()));
    const JournalReading reading = ReadJournalFile(fd);
    ::close(fd);
    CHECK(reading.contents);
    static NullMessageSink sink;
    EditorState s;
    s.messages = &sink;
    try {
        const RecoveryResult r = RecoverDocument(s, *reading.contents, true);
        if (r) {
            const int32_t len = s.wave.DLen();
            CHECK(s.lngSelStart >= 1 && s.lngSelStart <= len && s.lngSelEnd >= 1 && s.lngSelEnd <= len);
            CHECK(s.wave.Samples().size() % static_cast<size_t>(s.wave.GetNoOfChannels()) == 0);
            for (int k = 0; k < 64 && Undo(s); ++k) {
            }
            for (int k = 0; k < 64 && Redo(s); ++k) {
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_journal_reader: threw %s\n", e.what());
        std::abort();
    }
    return 0;
}
