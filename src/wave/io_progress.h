// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How far a long read or write of a file is, for the command that asked for it. The editor's
// ProgressScope sets a report for the thread that runs the command; a report may throw (the
// cancel error), which ends the read or write there: a reader's object is dropped, a writer
// abandons its temporary file.

#include <cstdint>
#include <functional>

namespace sonvira {

using IoReport = std::function<void(int64_t done, int64_t total)>;

// The report of the calling thread (empty: nobody watches); returns the one it replaces.
IoReport SetIoReport(IoReport report);
// Tells the calling thread's report, if any, that `done` of `total` bytes are through.
void ReportIo(int64_t done, int64_t total);

}  // namespace sonvira
