// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/translations.h"

#include <string_view>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "views/views.h"
#include "wave/error.h"
#include "wave/text.h"

namespace sonvira {

namespace {

// The core's texts that no Message() or CoreKey() gives, for lupdate: the labels' fixed parts.
// The keys the core gives reach lupdate through a listing made from its sources
// (scripts/core_texts.py), so that a key is never translated in one place and listed in another.
[[maybe_unused]] constexpr const char* kCoreTexts[] = {
    QT_TRANSLATE_NOOP("sonvira::Core", "Sample Rate:"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Bits per Sample:"),
    // "Bits per Sample: 32 (float)".
    QT_TRANSLATE_NOOP("sonvira::Core", "float"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Mono"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Stereo"),
    QT_TRANSLATE_NOOP("sonvira::Core", "%1 Channels"),
};

// A fixed text of the core as it stands, or `text` itself when it has no translation.
QString Fixed(const std::string& text) {
    const QString english = QString::fromStdString(text);
    return english.isEmpty() ? english : QCoreApplication::translate(kCoreContext, text.c_str());
}

}  // namespace

// The two translators are loaded independently. Each is a child of the application object, which
// has to exist by now, and one that fails to load is deleted at once. Strings fetched earlier stay
// as they were, so a dialog that calls tr() in its constructor must be built after this call.
bool InstallTranslations(const QLocale& locale) {
    auto* own = new QTranslator(QCoreApplication::instance());
    // load() goes from the most to the least specific name for the locale, such as sonvira_de_AT
    // and then sonvira_de, under :/i18n in the program's resources.
    const bool found = own->load(locale, QStringLiteral("sonvira"), QStringLiteral("_"), QStringLiteral(":/i18n"));
    if (found) QCoreApplication::installTranslator(own);
    else delete own;
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else delete qt;
    // Only the program's own translation counts; a missing qtbase file leaves Qt's texts in
    // English and does not change the result.
    return found;
}

// A null pointer and an empty text skip the lookup, and both come out as an empty string.
QString CommandText(const char* text) {
    return text && *text ? QCoreApplication::translate(kCommandsContext, text) : QString::fromUtf8(text);
}

QString CoreText(const std::string& text) { return Fixed(text); }

QString LabelText(std::string_view label, const std::string& text) {
    // A fixed caption before the label's value ("Sample Rate: 44100").
    for (const ViewLabel& l : kViewLabels) {
        const std::string_view fixed = l.layoutCaption;
        if (l.name == label && !fixed.empty() && fixed.back() == ':' && text.starts_with(fixed)) {
            std::string value = text.substr(fixed.size());
            // The kind of a value, as "32 (float)" names it, in words of the language.
            if (value.ends_with(" (float)"))
                return Fixed(std::string(fixed)) + QString::fromStdString(value.substr(0, value.size() - 8)) +
                       QStringLiteral(" (") + Fixed("float") + QLatin1Char(')');
            return Fixed(std::string(fixed)) + QString::fromStdString(value);
        }
    }
    // The channels: "Mono", "Stereo", "N Channels".
    if (label == kViewLabels[kLabelMonoStereo].name && text.ends_with(" Channels"))
        return Fixed("%1 Channels").arg(QString::fromStdString(text.substr(0, text.size() - 9)));
    return Fixed(text);
}

namespace {

QString Shown(const Text& t) {
    if (t.IsPlain()) return QString::fromStdString(t.Key());
    const QString form = Fixed(t.Key());
    QString out;
    out.reserve(form.size());
    // One pass, as the core's own English is made, so that a '%' in a path stays.
    for (qsizetype i = 0; i < form.size(); ++i) {
        const QChar c = form[i];
        if (c == QLatin1Char('%') && i + 1 < form.size() && form[i + 1] >= QLatin1Char('1') &&
            form[i + 1] <= QLatin1Char('9')) {
            const auto n = static_cast<size_t>(form[i + 1].unicode() - '1');
            if (n < t.Args().size()) {
                out += Shown(t.Args()[n]);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

QString CoreText(const Text& text) { return Shown(text); }

QString CoreText(const Error& error) { return CoreText(error.GetText()); }

}  // namespace sonvira
