// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What both programs say about their licence (--version, the About box).

namespace sonvira {

inline constexpr const char kCopyrightLine[] = "Copyright (C) 2026-2027 The Sonvira developers";
inline constexpr const char kLicenceId[] = "GPL-3.0-or-later";
// The lines after the program's name and version in --version, as GNU programs print them.
inline constexpr const char kLicenceNotice[] =
    "Copyright (C) 2026-2027 The Sonvira developers\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace sonvira
