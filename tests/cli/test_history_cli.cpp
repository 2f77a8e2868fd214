// sonvira-cli's undo and redo steps through the real binary.

#include <gtest/gtest.h>

#include "support/run_cli.h"
#include "support/wav_bytes.h"

namespace sonvira {
namespace {

using test::RunCli;

// Each test gets its own temporary directory and a mono file of ten samples whose values equal
// their 1-based positions, so printed samples show directly which ones a step removed or brought
// back.
class CliHistory : public ::testing::Test {
protected:
    void SetUp() override {
        in = dir.File("in.wav");
        test::WriteBytes(in, test::Wav16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    }
    test::TempDir dir;
    std::string in;
};

TEST_F(CliHistory, UndoAndRedoADelete) {
    // The steps share one run, as the history has to survive from step to step. Selecting 1 to 2
    // before the undo proves that undo restores the selection of the delete instead of keeping the
    // current one.
    auto r = RunCli({in, "select", "3", "5", "delete", "select", "1", "2", "undo", "print", "samples",
                     "print", "selection", "print", "changed", "print", "history", "redo", "print", "samples",
                     "print", "selection", "print", "history"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"  // back as opened
              "3 5\nfalse\n0 1\n"
              "1\n2\n6\n7\n8\n9\n10\n"
              "3 5\n1 0\n");  // the selection the delete left, not the one at the undo
}

TEST_F(CliHistory, SavedPointAndNothingToUndoOrRedo) {
    const std::string out = dir.File("out.wav");
    // The save comes after the reverse, so undoing moves away from the saved state and redoing
    // returns to it.
    auto r = RunCli({in, "select", "1", "10", "reverse", "saveas", out, "undo", "print", "changed", "redo",
                     "print", "changed"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "true\nfalse\n");

    struct Case {
        std::vector<std::string> steps;
        const char* message;
    };
    // In the last case the fade follows an undo and so discards the step that redo would have
    // brought back.
    const Case cases[] = {
        {{"undo"}, "nothing to undo"},
        {{"redo"}, "nothing to redo"},
        {{"select", "2", "4", "amplify", "2", "undo", "undo"}, "nothing to undo"},
        {{"select", "2", "4", "amplify", "2", "undo", "redo", "redo"}, "nothing to redo"},
        {{"select", "2", "4", "amplify", "2", "undo", "fade", "in", "redo"}, "nothing to redo"},
    };
    // A fresh process runs for each case, so no history carries over.
    for (const auto& c : cases) {
        std::vector<std::string> args{in};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        auto f = RunCli(args);
        EXPECT_EQ(f.status, 1) << c.message;
        EXPECT_NE(f.err.find(c.message), std::string::npos) << f.err;
    }
}

}  // namespace
}  // namespace sonvira
