// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and opening against hostile or unlucky surroundings: targets and sources that are not
// regular files, empty paths, files changed by another program, links, long names, read-only
// folders, attributes, temporary files of saves that died, and memory running out.

#include <acl/libacl.h>
#include <linux/fs.h>
#include <sys/acl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <semaphore>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "editor/command_runner.h"
#include "editor/document.h"
#include "editor/edits.h"
#include "support/as_user.h"
#include "support/error_of.h"
#include "support/wav_bytes.h"
#include "wave/fd_io.h"
#include "wave/file_io.h"
#include "wave/wave_file.h"

namespace sonvira::test {
// Set to n >= 0, the allocation after n more fails once (alloc_faults.cpp).
extern std::atomic<long> g_failAllocationAfter;
}  // namespace sonvira::test

namespace sonvira {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Looks at the entries of `dir` itself, not of its subfolders, and keeps the names that
// IsTemporaryName accepts. A temporary file without a name has no entry and so cannot turn up
// here. The order is whatever the directory gives, so the tests compare the count.
std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> t;
    for (const auto& e : fs::directory_iterator(dir))
        if (IsTemporaryName(e.path().filename().string())) t.push_back(e.path().filename().string());
    return t;
}

// Catches Error and nothing else, so another exception type escapes into the test and fails it
// there. The "(no error)" result is compared literally by the tests that expect a save to succeed.
std::string DescriptionOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.Description();
    }
    return "(no error)";
}

// A socket file at `path`, left in place when the descriptor closes.
void MakeSocket(const std::string& path) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address was zeroed above and the copy stops one byte short, so the path stays
    // terminated. A path longer than the field would be cut.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // It is bind, not socket, that creates the file at the path.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    ::close(s);
}

// The first flush of a save waits until the test lets it go (at most 10 s); later ones do not.
std::atomic<int> g_flushesStarted{0};
// Counted after fsync returns, so while a flush is held this stays behind g_flushesStarted. Both
// are atomic because a flush can run while the saving thread goes on reporting progress.
std::atomic<int> g_flushesEnded{0};
// Starts at zero, so the first flush blocks until someone releases it. A binary semaphore holds at
// most one release, and releasing a full one is undefined; the code that reuses it therefore
// drains it first.
std::binary_semaphore g_releaseFlush{0};

int HeldFlush(int fd, SyncKind kind) {
    if (kind != SyncKind::File) return SyncToDiskNow(fd, kind);
    if (g_flushesStarted++ == 0) g_releaseFlush.try_acquire_for(std::chrono::seconds(10));
    const int rc = SyncToDiskNow(fd, kind);
    ++g_flushesEnded;
    return rc;
}

class SafeSave : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.File("a.wav");
        OpenEdited(wave, path);
        state.messages = &sink;
    }
    // Writes the original file at `at` and opens it into `into` with its first sample changed,
    // so that a save in place gives `edited`.
    void OpenEdited(clsWaveFile& into, const std::string& at) {
        test::WriteBytes(at, original);
        ASSERT_TRUE(into.OpenFile(at, sink));
        into.PutD(1, 999);
    }
    void TearDown() override {
        SetUnnamedTemporaryFiles(true);
        SetSyncHook(nullptr);
        // A flush a failed test left held ends here.
        g_releaseFlush.try_acquire();
        g_releaseFlush.release();
        WaitForAbandonedWrites();
    }

    const Bytes original = test::Wav16({1, 2, 3, 4});
    const Bytes edited = test::Wav16({999, 2, 3, 4});
    test::TempDir dir;
    test::RecordingSink sink;
    clsWaveFile wave;
    EditorState state;
    std::string path;
};

// Every kind of file that is not a regular one, made at `at`; false when this user cannot.
bool MakeSpecial(const std::string& kind, const std::string& at) {
    // The kind selects the call, and an unknown kind gives false. Making device nodes normally
    // needs privileges, so callers treat false as a reason to skip, not as a failure.
    if (kind == "FIFO") return ::mkfifo(at.c_str(), 0666) == 0;
    if (kind == "socket") {
        MakeSocket(at);
        return true;
    }
    if (kind == "character device") return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (kind == "block device") return ::mknod(at.c_str(), S_IFBLK | 0666, makedev(7, 200)) == 0;
    return false;
}

// Each string serves twice: MakeSpecial chooses by it, and the refusal must contain it, as in
// "FIFO, not a regular file". Changing the wording here or in the message breaks the match.
const char* const kSpecialKinds[] = {"FIFO", "socket", "character device", "block device"};

TEST_F(SafeSave, TargetsThatAreNotRegularFilesAreRefusedAndStayWhatTheyWere) {
    for (const std::string kind : kSpecialKinds) {
        for (const bool throughLink : {false, true}) {
            SCOPED_TRACE(kind + (throughLink ? " through a link" : ""));
            const std::string special = dir.File("special");
            const std::string target = throughLink ? dir.File("link") : special;
            if (!MakeSpecial(kind, special)) {
                std::cout << "[ SKIPPED  ] cannot make a " << kind << " as this user\n";
                continue;
            }
            // The link's text is relative, so it is resolved from the folder the link is in.
            if (throughLink) fs::create_symlink("special", target);
            // The save is tried twice, once for the text and once for the number. The text must
            // name the path the caller gave, which is the link's when going through a link.
            const std::string why = DescriptionOf([&] { wave.SaveFile(target); });
            EXPECT_NE(why.find(target), std::string::npos) << why;
            EXPECT_NE(why.find(kind + ", not a regular file"), std::string::npos) << why;
            EXPECT_EQ(test::ErrorOf([&] { wave.SaveFile(target); }), kErrPathAccess);
            // lstat looks at the special file itself, so a save that had renamed a regular file
            // over it would show here.
            struct stat st {};
            ASSERT_EQ(::lstat(special.c_str(), &st), 0);
            EXPECT_FALSE(S_ISREG(st.st_mode));
            EXPECT_TRUE(Temporaries(dir.Path()).empty());
            // Both names are used again by the next round, and creating them would fail if they
            // were still there.
            fs::remove(special);
            if (throughLink) fs::remove(target);
        }
    }
    // A folder is refused as before.
    fs::create_directory(dir.File("folder"));
    EXPECT_EQ(test::ErrorOf([&] { wave.SaveFile(dir.File("folder")); }), kErrPathAccess);
}

TEST_F(SafeSave, OpenAndAddRefuseWhatIsNotARegularFileWithoutWaiting) {
    // A FIFO without a writer would block a plain open for ever.
    alarm(20);
    // Holds the sources this user was able to make, so the test still runs with fewer kinds when
    // devices cannot be created.
    std::vector<std::string> sources;
    for (const std::string kind : kSpecialKinds) {
        // Numbered by the sources made so far; a kind that could not be made leaves its number to
        // the next.
        const std::string at = dir.File("src-" + std::to_string(sources.size()));
        if (MakeSpecial(kind, at)) sources.push_back(at);
    }
    sources.push_back("/dev/zero");  // any user can name a device
    ASSERT_TRUE(OpenDocument(state, path));
    AddFile(state, path);
    // Taken after an open and an add, so a refused source that cleared, reloaded or extended the
    // document would make the samples differ.
    const SampleBuffer before = state.wave.Samples();
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        const std::string why = DescriptionOf([&] { OpenDocument(state, source); });
        // rfind with position 0 can match at the start alone, so this checks that the description
        // begins with the text.
        EXPECT_EQ(why.rfind("Invalid File: '" + source + "'", 0), 0u) << why;
        EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
        EXPECT_NE(test::ErrorOf([&] { AddFile(state, source); }), 0);
        EXPECT_EQ(state.wave.Samples(), before);
        EXPECT_EQ(state.wave.Path(), path);
    }
    alarm(0);
}

TEST_F(SafeSave, AnEmptyPathIsNeverTheOpenedFile) {
    EXPECT_NE(test::ErrorOf([&] { wave.SaveFile(std::string()); }), 0);
    EXPECT_NE(test::ErrorOf([&] { wave.WritePlayFile(1, 2, std::string()); }), 0);
    ASSERT_TRUE(OpenDocument(state, path));
    state.blnChanged = true;
    EXPECT_NE(test::ErrorOf([&] { SaveAsDocument(state, std::string()); }), 0);
    EXPECT_TRUE(state.blnChanged);
    EXPECT_EQ(test::ReadBytes(path), original);
    EXPECT_NE(test::ErrorOf([&] { AtomicFileWriter w{std::string()}; }), 0);
}

TEST_F(SafeSave, AFileChangedOnDiskIsReplacedOnlyWhenAskedTo) {
    // Four samples like `original`, so the files have the same size and the first two cases cannot
    // be noticed by size.
    const Bytes theirs = test::Wav16({7, 7, 7, 7});
    struct Case {
        const char* how;
        std::function<void()> change;
    };
    // The cases differ in what gives the change away: a later modification time at the same size,
    // another file under the same name, and another size.
    const std::vector<Case> cases = {
        {"rewritten in place, same size", [&] {
             // UTIME_OMIT leaves the access time alone, while the modification time is put five
             // seconds ahead of now.
             test::WriteBytes(path, theirs);
             // A rewrite within the clock's tick would leave the time as it was.
             const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
             ::utimensat(AT_FDCWD, path.c_str(), later, 0);
         }},
        {"replaced by a rename", [&] {
             // The new content is written under another name first, so the rename brings in a
             // different file with its own inode.
             test::WriteBytes(path + ".new", theirs);
             fs::rename(path + ".new", path);
         }},
        {"grown", [&] { test::WriteBytes(path, test::Wav16({7, 7, 7, 7, 7})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Every case starts from a freshly written and opened file, because the case before ended
        // with a save that replaced it.
        OpenEdited(wave, path);
        c.change();
        // Read back after the change, since the content differs between cases; the refused saves
        // must leave exactly these bytes.
        const Bytes changed = test::ReadBytes(path);
        // Refused here and again on the next line: a refusal must not take the changed file as the
        // known one, or the second try would overwrite it.
        EXPECT_EQ(test::ErrorOf([&] { wave.SaveFile(); }), kErrFileChanged);
        EXPECT_EQ(DescriptionOf([&] { wave.SaveFile(); }),
                  "Cannot write '" + path + "': The file has changed on disk since it was opened");
        EXPECT_EQ(test::ReadBytes(path), changed);
        EXPECT_TRUE(Temporaries(dir.Path()).empty());
        wave.SaveFile(clsWaveFile::IfChanged::Replace);
        EXPECT_EQ(test::ReadBytes(path), edited);
        // What it wrote is the file it knows from now on.
        EXPECT_EQ(test::ErrorOf([&] { wave.SaveFile(); }), 0);
    }
    // Save As onto the opened file is a save of it; Save As elsewhere leaves it alone.
    ASSERT_TRUE(wave.OpenFile(path, sink));
    // After this save the wave must still know `path` unchanged, since the next two saves go there
    // without asking for Replace.
    wave.SaveFile(dir.File("other.wav"));
    wave.SaveFile(path);
    EXPECT_EQ(test::ErrorOf([&] { wave.SaveFile(); }), 0);
    // A file deleted after Open is written anew.
    fs::remove(path);
    // The loop's last save left `edited` on disk and the OpenFile above read it back, so the first
    // sample is 999 here without another PutD.
    wave.SaveFile();
    EXPECT_EQ(test::ReadBytes(path), edited);

    // The document keeps its changes when the save is refused.
    ASSERT_TRUE(OpenDocument(state, path));
    // As nothing was edited through a command, the flag is set by hand to see whether the refused
    // save clears it.
    state.blnChanged = true;
    test::WriteBytes(path + ".new", theirs);
    fs::rename(path + ".new", path);
    EXPECT_EQ(test::ErrorOf([&] { SaveDocument(state); }), kErrFileChanged);
    EXPECT_TRUE(state.blnChanged);
    SaveDocument(state, clsWaveFile::IfChanged::Replace);
    EXPECT_FALSE(state.blnChanged);
}

TEST_F(SafeSave, LongNamesSaveWithTemporaryNamesWithinTheLimit) {
    // Names of 240 to 255 bytes, the cut falling before, inside and after multi-byte characters.
    const std::vector<std::string> fillers = {"x", "\xC3\xA9", "\xE8\xAA\x9E", "\xF0\x9F\x8E\xB5"};
    for (const bool unnamed : {true, false}) {
        // Both ways of making the temporary file are tried, as they may need its name at different
        // moments; TearDown sets the default again.
        SetUnnamedTemporaryFiles(unnamed);
        for (const std::string& filler : fillers) {
            for (size_t length : {240u, 247u, 250u, 255u}) {
                // Builds a name of exactly `length` bytes: fillers while one more and ".wav" still
                // fit, then 'y' for the rest. With the three-byte filler and 255, that is 83
                // fillers (249 bytes), two 'y' and four bytes of ".wav".
                std::string name;
                while (name.size() + filler.size() + 4 <= length) name += filler;
                name += std::string(length - 4 - name.size(), 'y') + ".wav";
                ASSERT_EQ(name.size(), length);
                SCOPED_TRACE(std::to_string(length) + " bytes of '" + filler + "', unnamed " + std::to_string(unnamed));
                const std::string target = dir.File(name);
                clsWaveFile w;
                OpenEdited(w, target);
                EXPECT_EQ(DescriptionOf([&] { w.SaveFile(); }), "(no error)");
                EXPECT_EQ(test::ReadBytes(target), edited);
                fs::remove(target);
            }
        }
    }
    // The temporary name itself: within the limit, whole characters, the suffix at the end.
    for (const std::string& filler : fillers) {
        // The fillers give 255 or 256 bytes, so with the temporary name's own parts added each
        // limit below forces a cut.
        std::string name;
        while (name.size() < 255) name += filler;
        for (size_t limit : {255u, 143u, 20u}) {
            const std::string t = TemporaryName(name, "AbC123", limit);
            EXPECT_LE(t.size(), limit);
            EXPECT_TRUE(IsTemporaryName(t)) << t;
            // Apart from one leading byte and 15 trailing ones, the temporary name is the kept
            // start of the original. At a limit of 20 at most 4 bytes are left for it: four 'x',
            // two two-byte characters, or one of three or four bytes.
            const std::string kept = t.substr(1, t.size() - 16);
            // The name consists of fillers alone, so a kept length that is not a multiple of the
            // filler's size would mean a character cut in two.
            EXPECT_EQ(kept.size() % filler.size(), 0u) << filler;
            EXPECT_EQ(name.compare(0, kept.size(), kept), 0);
        }
    }
}

TEST_F(SafeSave, LinksAreFollowedAndStayLinks) {
    fs::create_directory(dir.File("elsewhere"));
    const std::string real = dir.File("elsewhere/real.wav");
    // The file moves away from the path `wave` was opened under, so each save below is a Save As
    // through a link.
    fs::rename(path, real);
    fs::create_symlink("elsewhere/real.wav", dir.File("near"));     // into another folder
    fs::create_symlink("near", dir.File("chain"));                  // a chain of two
    fs::create_symlink(real, dir.File("elsewhere/absolute"));       // absolute, in the same folder
    for (const char* link : {"near", "chain", "elsewhere/absolute"}) {
        SCOPED_TRACE(link);
        // Put back for each link, so that finding `edited` proves this link's save reached the
        // real file.
        test::WriteBytes(real, original);
        wave.SaveFile(dir.File(link));
        EXPECT_EQ(test::ReadBytes(real), edited);
        EXPECT_TRUE(fs::is_symlink(dir.File(link)));
    }
    // The first link of the chain must keep its own text and not be pointed straight at the final
    // file.
    EXPECT_EQ(fs::read_symlink(dir.File("chain")), "near");
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
    // Both folders are checked, the links' and the real file's, because a temporary file could
    // have been left in either.
    EXPECT_TRUE(Temporaries(dir.File("elsewhere")).empty());

    // A dangling link and a loop are refused; nothing appears where the link points.
    fs::create_symlink("missing.wav", dir.File("dangling"));
    // Two links that point at each other, so following them never reaches a file.
    fs::create_symlink("loop2", dir.File("loop1"));
    fs::create_symlink("loop1", dir.File("loop2"));
    EXPECT_EQ(test::ErrorOf([&] { wave.SaveFile(dir.File("dangling")); }), kErrPathNotFound);
    EXPECT_FALSE(fs::exists(dir.File("missing.wav")));
    EXPECT_EQ(test::ErrorOf([&] { wave.SaveFile(dir.File("loop1")); }), kErrPathNotFound);
    EXPECT_TRUE(fs::is_symlink(dir.File("loop1")));
}

TEST_F(SafeSave, ALinkPlantedInASharedStickyFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    const std::string shared = dir.File("shared");
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string victim = dir.File("victim.wav");
    struct Case {
        const char* who;
        uid_t linkOwner, folderOwner;
        bool followed;
        mode_t folderMode = 01777;
    };
    const Case cases[] = {
        {"another user's link in root's folder", test::kNobody, 0, false},
        {"the user's own link", 0, test::kNobody, true},
        {"the folder owner's link", test::kNobody, test::kNobody, true},
        // Only a folder that is sticky and world-writable is shared as the kernel sees it.
        {"another user's link in a sticky folder others may not write", test::kNobody, 0, true, 01775},
        {"another user's link in a world-writable folder that is not sticky", test::kNobody, 0, true, 0777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        test::WriteBytes(victim, original);
        const std::string link = shared + "/a.wav";
        fs::remove(link);
        fs::create_symlink(victim, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        const int number = test::ErrorOf([&] { wave.SaveFile(link); });
        EXPECT_EQ(number, c.followed ? 0 : kErrPathAccess);
        EXPECT_EQ(test::ReadBytes(victim), c.followed ? edited : original);
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

TEST_F(SafeSave, AttributesOwnerAndAclCarryOver) {
    // sizeof counts the terminating zero, so five bytes are stored. The size read back must be
    // five too, and the result can be compared as a string.
    const char value[] = "kept";
    if (::setxattr(path.c_str(), "user.sonvira.test", value, sizeof value, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
    acl_t acl = acl_from_text("u::rw-,u:65534:r--,g::r--,m::r--,o::---");
    ASSERT_NE(acl, nullptr);
    // A file system without ACLs makes this fail; the attribute, mode and owner are then still
    // checked and the ACL is left out.
    const bool haveAcl = acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    acl_free(acl);
    if (::geteuid() == 0) {
        // As root, a newly created file would belong to root, so giving the old one to another
        // user shows whether the save carries the owner over.
        ASSERT_EQ(::chown(path.c_str(), test::kNobody, test::kNobody), 0);
    }
    // Read after the ACL and the owner are set, as both can change what stat reports. With an ACL,
    // the group bits of the mode show its mask.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    wave.SaveFile();
    EXPECT_EQ(test::ReadBytes(path), edited);
    char got[16] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.sonvira.test", got, sizeof got), static_cast<ssize_t>(sizeof value));
    EXPECT_STREQ(got, value);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (haveAcl) {
        acl_t now = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
        ASSERT_NE(now, nullptr);
        // Numeric ids make the text independent of the machine's user names. The text is allocated
        // by the library and, like the ACL, is released with acl_free.
        char* text = acl_to_any_text(now, nullptr, ',', TEXT_NUMERIC_IDS);
        EXPECT_STREQ(text, "user::rw-,user:65534:r--,group::r--,mask::r--,other::---");
        acl_free(text);
        acl_free(now);
    }
}

TEST_F(SafeSave, AHardLinkedNameKeepsTheOldContent) {
    // Save replaces the file: another name of the old one goes on showing the old content.
    fs::create_hard_link(path, dir.File("second.wav"));
    // The save puts a new file under the name `path`; the second name still refers to the old
    // inode, which is not written to.
    wave.SaveFile();
    EXPECT_EQ(test::ReadBytes(path), edited);
    EXPECT_EQ(test::ReadBytes(dir.File("second.wav")), original);
}

TEST_F(SafeSave, AReadOnlyFolderSaysSoAndTheFileStaysWhole) {
    const std::string folder = dir.File("ro");
    const std::string file = folder + "/a.wav";
    fs::create_directory(folder);
    test::WriteBytes(file, original);
    // The outer folder is open to everyone, so the unprivileged user can reach the file and later
    // create copy.wav here.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    // The file itself may be written, so the refusal can come from the folder alone.
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    test::GiveToUnprivileged(file);
    test::GiveToUnprivileged(folder);
    // Write permission is taken away last, after the file has been created in the folder and
    // handed over.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_TRUE(wave.OpenFile(file, sink));
    wave.PutD(1, 999);
    // The body returns its verdict as text, empty for success, and the expectation on it is made
    // outside, after the call.
    const std::string report = test::AsUnprivilegedUser([&]() -> std::string {
        const std::string why = DescriptionOf([&] { wave.SaveFile(); });
        const std::string want =
            "The folder '" + folder + "' is read-only, so the file cannot be replaced safely; use Save As";
        if (why != want) return "got: " + why;
        // Save As to a folder the user may write still works.
        if (test::ErrorOf([&] { wave.SaveFile(dir.File("copy.wav")); }) != 0) return "Save As failed";
        return "";
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(test::ReadBytes(file), original);
    EXPECT_EQ(test::ReadBytes(dir.File("copy.wav")), edited);
    ::chmod(folder.c_str(), 0755);
}

TEST_F(SafeSave, AnotherUsersFileInASharedStickyFolderSaysSo) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own the file the user may write";
    const std::string shared = dir.File("shared");
    const std::string file = shared + "/a.wav";
    fs::create_directory(shared);
    test::WriteBytes(file, original);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    // Everyone may write into this file, but in a sticky folder a user who owns neither the file
    // nor the folder may not rename another file over it. Replacing it is therefore impossible
    // although writing into it is not.
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_TRUE(wave.OpenFile(file, sink));
    wave.PutD(1, 999);
    const std::string report = test::AsUnprivilegedUser([&]() -> std::string {
        const std::string why = DescriptionOf([&] { wave.SaveFile(); });
        const std::string want = "The folder '" + shared +
                                 "' is shared and the file belongs to another user, so it cannot be replaced "
                                 "safely; use Save As";
        return why == want ? "" : "got: " + why;
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(test::ReadBytes(file), original);
    EXPECT_TRUE(Temporaries(shared).empty());
}

TEST_F(SafeSave, OddNamesAndLongPathsOpenAndSave) {
    // A space, multi-byte characters, a newline, bytes that are not valid UTF-8, and a leading
    // dash: file names are bytes and must pass through unchanged.
    std::vector<std::string> names = {"with space.wav", "\xC3\xBCn\xC3\xAF\xE7\xA0\x81.wav", "new\nline.wav",
                                      "\xFF\xFE invalid.wav", "-dash.wav"};
    // A path of 3,950 bytes: folders of 200-byte names.
    std::string deep;
    // Each level adds 201 bytes, a slash and 200 letters, after the first with 200. The loop stops
    // at 19 folders and 3,818 bytes, when another level would leave too little room for the file's
    // name. create_directory makes one level at a time, so each is created as it is added.
    while (deep.size() + 201 + 20 < 3950) {
        deep += (deep.empty() ? "" : "/") + std::string(200, 'd');
        fs::create_directory(dir.File(deep));
    }
    // Fills the path up to exactly 3,950 bytes, counting the slash and ".wav". That leaves 127
    // letters less what dir.File puts before `deep`, so the temporary folder's own path has to be
    // short; a longer one would wrap the unsigned subtraction.
    names.push_back(deep + "/" + std::string(3950 - dir.File(deep).size() - 1 - 4, 'n') + ".wav");
    ASSERT_EQ(dir.File(names.back()).size(), 3950u);
    for (const bool unnamed : {true, false}) {
        SetUnnamedTemporaryFiles(unnamed);
        for (const std::string& name : names) {
            SCOPED_TRACE(name.substr(0, 40) + ", unnamed " + std::to_string(unnamed));
            const std::string target = dir.File(name);
            clsWaveFile w;
            OpenEdited(w, target);
            EXPECT_EQ(DescriptionOf([&] { w.SaveFile(); }), "(no error)");
            EXPECT_EQ(test::ReadBytes(target), edited);
            EXPECT_TRUE(Temporaries(fs::path(target).parent_path()).empty());
        }
    }
}

TEST_F(SafeSave, PathsThatCannotBeWrittenFailWithTheFileWhole) {
    // A regular file that the first case uses as if it were a folder.
    test::WriteBytes(dir.File("plain"), original);
    struct Case {
        const char* what;
        std::string target;
        int number;
    };
    const std::vector<Case> cases = {
        {"a path through a file", dir.File("plain/a.wav"), kErrPathNotFound},
        {"a missing folder", dir.File("missing/a.wav"), kErrPathNotFound},
        {"a trailing slash", dir.File("folder/"), kErrPathAccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(test::ErrorOf([&] { wave.SaveFile(c.target); }), c.number);
    }
    EXPECT_EQ(test::ReadBytes(dir.File("plain")), original);
    EXPECT_TRUE(Temporaries(dir.Path()).empty());

    // An immutable file, where the file system and the user may set the flag.
    const int fd = ::open(path.c_str(), O_RDONLY);
    int flags = 0;
    // Reads the current flags, adds the immutable one and writes them all back, so the other flags
    // survive. The comma expression's result is whether the second call succeeded.
    const bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (!immutable) {
        ::close(fd);
        std::cout << "[ SKIPPED  ] cannot make a file immutable here\n";
        return;
    }
    EXPECT_EQ(test::ErrorOf([&] { wave.SaveFile(); }), kErrPathAccess);
    // The flag has to go before the test ends, since an immutable file cannot be deleted along
    // with its folder.
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    EXPECT_EQ(test::ReadBytes(path), original);
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

TEST_F(SafeSave, StaleTemporariesGoAtTheNextSaveButARunningSaveKeepsItsOwn) {
    // Named files are needed here: an unnamed one has no directory entry and disappears with its
    // process, so a killed save would leave nothing to find.
    SetUnnamedTemporaryFiles(false);
    const Bytes running = test::Wav16({5, 5, 5, 5});
    // A save is running, between its writes.
    int ready[2], go[2];
    // `ready` tells the parent that the child has half its data written; `go` tells the child to
    // finish. The parent can thus place the other saves between the two halves.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::close(go[1]);
        AtomicFileWriter w(path);
        w.Write(running.data(), running.size() / 2);
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        // A closed pipe gives 0 here, so the child ends if the parent goes away. It leaves through
        // _exit, which skips the fixture's destructors; those would otherwise clean up the folder
        // the parent is still using.
        if (::read(go[0], &c, 1) != 1) ::_exit(1);
        w.Write(running.data() + running.size() / 2, running.size() - running.size() / 2);
        w.Commit();
        ::_exit(0);
    }
    ::close(go[0]);
    ::close(ready[1]);
    char c = 0;
    // Blocks until the writer's temporary file exists. The parent has closed its own writing end,
    // so a child that died early gives 0 bytes and a failed check, not an endless wait.
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    // Another save is killed part-way and leaves its temporary file behind.
    const pid_t killed = ::fork();
    if (killed == 0) {
        // SIGKILL cannot be handled and runs no destructor, so this writer has no chance to remove
        // its file.
        AtomicFileWriter w(path);
        w.Write(running.data(), 10);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(killed, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    // One file from the save still running and one from the killed save.
    EXPECT_EQ(Temporaries(dir.Path()).size(), 2u);

    wave.SaveFile();
    EXPECT_EQ(test::ReadBytes(path), edited);
    EXPECT_EQ(Temporaries(dir.Path()).size(), 1u) << "only the running save's file stays";

    (void)!::write(go[1], &c, 1);
    ::close(go[1]);
    ::close(ready[0]);
    ::waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The running save commits last, so its content replaces what wave.SaveFile() wrote; the
    // writer itself does not object to the file having changed.
    EXPECT_EQ(test::ReadBytes(path), running);
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

TEST_F(SafeSave, AnUnnamedTemporaryFileIsInvisibleUntilTheCommit) {
    AtomicFileWriter w(path);
    w.Write(edited.data(), edited.size());
    // Counts every entry, not just names that look temporary, so a file under any other name would
    // show too. The one expected is a.wav.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1u);
    w.Commit();
    EXPECT_EQ(test::ReadBytes(path), edited);
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

TEST_F(SafeSave, RunningOutOfMemoryAnywhereInASaveIsErrorSeven) {
    // Each allocation of a save fails in turn; every one must surface as error 7 with the
    // old file whole.
    for (const uint16_t bits : {uint16_t{16}, uint16_t{8}}) {
        test::WriteBytes(path, bits == 16 ? original : test::Wav8({1, 2, 3, 4}));
        const Bytes before = test::ReadBytes(path);
        ASSERT_TRUE(OpenDocument(state, path));
        // The edit is made once, before the loop: a failed save must leave it in memory for the
        // next try.
        state.wave.PutD(1, 999);
        bool saved = false;
        // A save that makes five allocations, say, fails for n from 0 to 4 and succeeds at n = 5,
        // which ends the loop. The limit of 1000 stops a save that never gets through.
        for (long n = 0; n < 1000 && !saved; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + ", " + std::to_string(bits) + " bits");
            // Armed as the last thing before the save, since the trace text above allocates memory
            // too and would use up the count.
            test::g_failAllocationAfter = n;
            try {
                SaveDocument(state);
                saved = true;
            } catch (const Error& e) {
                EXPECT_EQ(e.Number(), kErrOutOfMemory);
                EXPECT_EQ(e.Description(), "Out of memory");
                // Reading the file allocates, which works here because the failing allocation has
                // already set the switch back to -1.
                EXPECT_EQ(test::ReadBytes(path), before);
            } catch (const std::bad_alloc&) {
                ADD_FAILURE() << "a raw std::bad_alloc";
            }
            // A save that succeeded leaves the switch armed with what remained of the count, and
            // the next allocation of the test itself could then fail.
            test::g_failAllocationAfter = -1;
            EXPECT_TRUE(Temporaries(dir.Path()).empty());
        }
        EXPECT_TRUE(saved);
        EXPECT_NE(test::ReadBytes(path), before);
    }
}

// The order matters: the cancel test uses these values as indexes into its `names`.
enum class CancelAt { Never, BeforeFlush, DuringFlush, AsFlushEnds };

// Cancels at the report before the flush or at one while it runs; the reports of the writes
// before it never have all bytes done.
class CancelFlush final : public Progress {
public:
    explicit CancelFlush(CancelAt at) : at_(at) {}

protected:
    bool Report(int64_t done, int64_t total) override {
        // Returning false cancels. Reports with bytes still to come, or with no total, go through,
        // so the cancel falls after the writing in every mode.
        if (total == 0 || done != total) return true;
        if (at_ == CancelAt::BeforeFlush) return false;
        // The report before the flush finds no flush started and passes on to the last line, which
        // lets it through.
        if (at_ == CancelAt::AsFlushEnds && g_flushesStarted > 0) {
            // The flush ends between the last look at it and the cancel.
            g_releaseFlush.release();
            while (g_flushesEnded == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Mostly long enough for the save to see it ended; either way the file stays.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;
        }
        // Reached by Never, which goes on regardless, and by the two modes that need a running
        // flush. DuringFlush cancels at the first report that sees the flush started.
        return at_ == CancelAt::Never || g_flushesStarted == 0;
    }

private:
    CancelAt at_;
};

// The listing opens a descriptor of its own and counts it. Every count includes it, so two counts
// can be compared but neither is the exact number.
size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Device and inode reveal a replaced file; size and modification time, to the nanosecond, reveal
// one written in place. Equal tuples mean that the save left the file alone.
auto IdentityOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return std::make_tuple(st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

TEST_F(SafeSave, ACancelDuringTheFlushEndsTheSaveAtOnceAndTheFlushRemovesItsFile) {
    struct Case {
        CancelAt at;
        bool saveAs;
        bool unnamed;
    };
    const Case cases[] = {
        {CancelAt::DuringFlush, false, true},  {CancelAt::DuringFlush, false, false},
        {CancelAt::DuringFlush, true, true},   {CancelAt::DuringFlush, true, false},
        {CancelAt::BeforeFlush, false, false}, {CancelAt::BeforeFlush, true, true},
        {CancelAt::Never, false, false},       {CancelAt::Never, true, true},
        {CancelAt::AsFlushEnds, false, false}, {CancelAt::AsFlushEnds, true, true},
    };
    const char* const names[] = {"no cancel", "before", "during", "as it ends"};
    SetSyncHook(&HeldFlush);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(names[static_cast<int>(c.at)]) +
                     (c.saveAs ? ", Save As" : ", Save") + (c.unnamed ? ", unnamed" : ", named"));
        SetUnnamedTemporaryFiles(c.unnamed);
        g_flushesStarted = 0;
        g_flushesEnded = 0;
        while (g_releaseFlush.try_acquire()) {
        }
        if (c.at == CancelAt::Never) g_releaseFlush.release();

        test::WriteBytes(path, original);
        const std::string target = c.saveAs ? dir.File("b.wav") : path;
        fs::remove(dir.File("b.wav"));
        ASSERT_TRUE(OpenDocument(state, path));
        RunCommand(state, [](Edit& e) { e.Map(1, 1, [](std::span<int16_t> p, int64_t) { p[0] = 999; }); });
        const auto identity = IdentityOf(path);
        const size_t descriptors = OpenDescriptors();

        CancelFlush progress(c.at);
        int error = 0;
        {
            ProgressScope scope(progress);
            error = test::ErrorOf([&] {
                if (c.saveAs) SaveAsDocument(state, target);
                else SaveDocument(state);
            });
        }
        if (c.at == CancelAt::Never) {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(test::ReadBytes(target), edited);
            EXPECT_FALSE(state.blnChanged);
            EXPECT_EQ(g_flushesEnded, 1);
            EXPECT_TRUE(Temporaries(dir.Path()).empty());
            WaitForAbandonedWrites();
            EXPECT_EQ(OpenDescriptors(), descriptors);
            continue;
        }
        ASSERT_EQ(error, kErrCancel);
        if (c.at == CancelAt::DuringFlush) {
            EXPECT_EQ(g_flushesStarted, 1);
            EXPECT_EQ(g_flushesEnded, 0) << "the save waited for its flush";
        } else if (c.at == CancelAt::BeforeFlush) {
            EXPECT_EQ(g_flushesStarted, 0) << "a cancelled save flushed";
        }
        EXPECT_EQ(test::ReadBytes(path), original);
        EXPECT_EQ(IdentityOf(path), identity);
        if (c.saveAs) {
            EXPECT_FALSE(fs::exists(target));
        }
        EXPECT_TRUE(state.blnChanged);
        EXPECT_EQ(state.history.UndoCount(), 1u);
        EXPECT_EQ(state.history.RedoCount(), 0u);
        EXPECT_EQ(state.wave.GetD(1), 999);

        if (c.at == CancelAt::DuringFlush) {
            // A save while the abandoned flush still runs takes its own temporary file.
            if (c.saveAs) SaveAsDocument(state, target);
            else SaveDocument(state);
            EXPECT_EQ(test::ReadBytes(target), edited);
            EXPECT_FALSE(state.blnChanged);
            EXPECT_EQ(g_flushesEnded, 1);
            g_releaseFlush.release();
        }
        WaitForAbandonedWrites();
        EXPECT_EQ(g_flushesEnded, g_flushesStarted);
        EXPECT_TRUE(Temporaries(dir.Path()).empty());
        EXPECT_EQ(OpenDescriptors(), descriptors);
        EXPECT_EQ(test::ReadBytes(target), c.at == CancelAt::DuringFlush ? edited : c.saveAs ? Bytes() : original)
            << "the abandoned file was renamed";
    }
}

}  // namespace
}  // namespace sonvira
