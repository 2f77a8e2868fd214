// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The error number a call raises, for tables of failing cases.

#include "wave/error.h"

namespace sonvira::test {

// The number of an Error thrown by `f`, or 0 when it throws none.
template <typename F>
int ErrorOf(F f) {
    try {
        f();
    } catch (const Error& e) {
        return e.Number();
    }
    return 0;
}

}  // namespace sonvira::test
