// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window in the user's language. Its own texts go through tr(); the texts that come from the
// core (the command table's captions and tool tips, the labels' fixed parts, the core's
// messages) are plain English there and are translated here, in the contexts below.

#include <string>

#include <QString>

class QLocale;

namespace sonvira {

class Error;
class Text;

inline constexpr const char* kCommandsContext = "sonvira::Commands";
inline constexpr const char* kCoreContext = "sonvira::Core";

// Installs the program's translation for `locale` (built into the program) and Qt's own for the
// standard dialogs' buttons. English, C and a language without a translation keep the source
// texts. True when the program's translation was found.
bool InstallTranslations(const QLocale& locale);

// A caption or tool tip of the command table.
QString CommandText(const char* text);
// A text the core shows: a label ("Sample Rate: 44100" keeps its number), a message ("Invalid
// File", "Invalid File: REASON", "Cannot open 'PATH': REASON"), each part that has a translation
// translated and the rest as it came.
QString CoreText(const std::string& text);
// A core text by its key, its arguments put in (each nested text translated on its own, a path or
// a number as it is). A text without a key (a plain one) goes through the string form above.
QString CoreText(const Text& text);
QString CoreText(const Error& error);

}  // namespace sonvira
