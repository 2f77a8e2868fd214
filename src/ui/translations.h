// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window in the user's language. Its own texts go through tr(); the texts that come from the
// core (the command table's captions and tool tips, the labels' fixed parts, the core's
// messages) are plain English there and are translated here, in the contexts below.

#include <string>
#include <string_view>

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
// A fixed text of the core as it stands (a key such as "Out of memory", a label's caption), or
// the text as it came when it is none. Messages with parts come as a Text, never as a string.
QString CoreText(const std::string& text);
// What the views write into `label`: its fixed caption translated and its value kept ("Sample
// Rate: 44100", "3 Channels"), a value alone as it is.
QString LabelText(std::string_view label, const std::string& text);
// A core text by its key, its arguments put in (each nested text translated on its own, a path or
// a number as it is). A plain text is shown as it is: a system's reason, a path.
QString CoreText(const Text& text);
QString CoreText(const Error& error);

}  // namespace sonvira
