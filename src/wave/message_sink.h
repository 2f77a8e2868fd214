// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the core's own messages ("Invalid File") go: a box in the window, stderr in the CLI,
// a list in the tests. The core never shows anything itself.

#include "wave/text.h"

namespace sonvira {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows `text` to the user with an OK button and the application's title; returns once seen.
    virtual void ShowMessage(const Text& text) = 0;
    // A file the reader refused: "Invalid File" with the reason below it.
    virtual void ShowInvalidFile(const Text& reason) { ShowMessage(Message("%1\n%2", Message("Invalid File"), reason)); }
    // Something the user should know about a file that did load (converted, repaired). It must
    // not block: the file is open and usable.
    virtual void ShowNote(const Text&) {}
};

// Drops every message; for callers that have nobody to tell.
class NullMessageSink final : public MessageSink {
public:
    void ShowMessage(const Text&) override {}
};

}  // namespace sonvira
