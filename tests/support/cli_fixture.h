// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test fixture for sonvira-cli runs: a folder of its own and files written into it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/wav_bytes.h"

namespace sonvira::test {

// What `print samples` prints for these values: one a line.
inline std::string SampleLines(const std::vector<int16_t>& v) {
    std::string s;
    for (int16_t x : v) s += std::to_string(x) + "\n";
    return s;
}

class CliFixture : public ::testing::Test {
protected:
    // Writes `bytes` to `name` in the folder and returns its path.
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string p = dir.File(name);
        WriteBytes(p, bytes);
        return p;
    }
    TempDir dir;
};

}  // namespace sonvira::test
