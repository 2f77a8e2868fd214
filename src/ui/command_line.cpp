// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <QCoreApplication>
#include <QRegularExpression>

#include "editor/licence.h"

#ifndef SONVIRA_VERSION
#error "SONVIRA_VERSION must give the program's version"
#endif

namespace sonvira {

namespace {

// Options of QGuiApplication, QApplication and the X11 platform that take a value, and those that
// do not. Qt takes either one dash or two.
constexpr std::array<std::string_view, 14> kQtWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "style", "stylesheet", "display", "geometry", "title", "name"};
constexpr std::array<std::string_view, 6> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync",
                                                      "qdevel"};

// Translations are looked up by context and source text, so this must equal the context in the
// QT_TRANSLATE_NOOP marks below.
constexpr const char kContext[] = "sonvira::CommandLine";

// Translated when a translator is installed; without one (C or English) the text comes back as it was.
std::string Translated(const char* text) { return QCoreApplication::translate(kContext, text).toStdString(); }

template <size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    std::vector<std::string> files;
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and an empty argument count as files, as does everything after "--".
        if (optionsEnd || a.size() < 2 || a[0] != '-') {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        // Returning at once means that arguments further on are not checked: two files followed by
        // --help still give the help.
        if (a == "--help" || a == "-h") return {CommandLine::Action::Help, {}, {}};
        if (a == "--version") return {CommandLine::Action::Version, {}, {}};
        std::string_view name(a);
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        const auto eq = name.find('=');
        // For "--platform=xcb" this is "platform"; without "=" it is the whole name.
        const std::string_view bare = name.substr(0, eq);
        if (Among(kQtWithValue, bare)) {
            // A value not joined by "=" is the next argument, which is skipped unread even if it
            // starts with a dash.
            if (eq == std::string_view::npos) {
                if (i + 1 >= args.size()) return {CommandLine::Action::Usage, {}, "option '" + a + "' needs a value"};
                ++i;
            }
            continue;
        }
        // Flags take no value, so "-reverse=1" falls through to the unknown option error.
        if (Among(kQtFlags, bare) && eq == std::string_view::npos) continue;
        // Matched by its beginning, so any ending is let through.
        if (bare.starts_with("qmljsdebugger")) continue;
        return {CommandLine::Action::Usage, {}, "unknown option '" + a + "'"};
    }
    // Checked after the loop, so a faulty option is reported before a surplus file.
    if (files.size() > 1) return {CommandLine::Action::Usage, {}, "only one FILE can be opened"};
    if (!files.empty()) result.file = files.front();
    return result;
}

std::string CommandLineHelp() {
    return Translated(QT_TRANSLATE_NOOP("sonvira::CommandLine",
                                        "usage: sonvira [FILE]\n"
                                        "\n"
                                        "Starts the Sonvira sound editor; with FILE (a PCM WAV file) it opens FILE as\n"
                                        "File > Open does. A file it cannot read is reported and the window starts empty.\n"
                                        "\n"
                                        "  -h, --help     shows this help and exits\n"
                                        "  --version      shows the version and exits\n"
                                        "  --             ends the options (for a FILE whose name starts with '-')\n"
                                        "\n"
                                        "Qt's own options (-platform, -style, -reverse ...) are accepted as well.\n"));
}

std::string VersionText() { return std::string("sonvira ") + SONVIRA_VERSION + "\n" + kLicenceNotice; }

std::string UsageText(const std::string& error) {
    // Nothing reads this array; it marks the messages of ParseCommandLine so that Qt's tools
    // collect them for translation. Their wording has to match the text built there, with %1 for
    // the option.
    [[maybe_unused]] constexpr const char* kErrors[] = {
        QT_TRANSLATE_NOOP("sonvira::CommandLine", "option '%1' needs a value"),
        QT_TRANSLATE_NOOP("sonvira::CommandLine", "unknown option '%1'"),
        QT_TRANSLATE_NOOP("sonvira::CommandLine", "only one FILE can be opened"),
    };
    // The option named in quotes is looked up as %1 and put back.
    QString why = QString::fromStdString(error);
    // The match is greedy, from the first quote to the last, so an option that itself contains a
    // quote is taken whole.
    static const QRegularExpression quoted(QStringLiteral("'(.*)'"));
    if (const auto m = quoted.match(why); m.hasMatch()) {
        QString form = why;
        // "unknown option '-x'" becomes "unknown option '%1'", the form the translations are
        // stored under.
        form.replace(m.capturedStart(1), m.capturedLength(1), QStringLiteral("%1"));
        const QString translated = QCoreApplication::translate(kContext, form.toUtf8().constData());
        // Without a translation Qt returns the source text, and the message then stays as it was.
        if (translated != form) why = translated.arg(m.captured(1));
    } else {
        why = QCoreApplication::translate(kContext, error.c_str());
    }
    return QCoreApplication::translate(
               kContext, QT_TRANSLATE_NOOP("sonvira::CommandLine", "sonvira: %1\nusage: sonvira [FILE]   (see sonvira --help)\n"))
        .arg(why)
        .toStdString();
}

}  // namespace sonvira
