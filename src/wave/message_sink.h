#pragma once
// Where the core's own messages ("Invalid File") go: a box in the window, stderr in the CLI,
// a list in the tests. The core never shows anything itself.

#include <string>

namespace sonvira {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows `text` to the user with an OK button and the application's title; returns once seen.
    virtual void ShowMessage(const std::string& text) = 0;
};

// Drops every message; for callers that have nobody to tell.
class NullMessageSink final : public MessageSink {
public:
    void ShowMessage(const std::string&) override {}
};

}  // namespace sonvira
