#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include "views/views.h"

namespace sonvira {

namespace {

// The core's fixed texts, for lupdate: the window translates them as they arrive.
[[maybe_unused]] constexpr const char* kCoreTexts[] = {
    QT_TRANSLATE_NOOP("sonvira::Core", "Sample Rate:"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Bits per Sample:"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Mono"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Stereo"),
    QT_TRANSLATE_NOOP("sonvira::Core", "%1 Channels"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Invalid File"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Overflow"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Index out of range"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Out of memory"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Cancelled"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Cannot %1 '%2': %3"),
    QT_TRANSLATE_NOOP("sonvira::Core", "open"),
    QT_TRANSLATE_NOOP("sonvira::Core", "read"),
    QT_TRANSLATE_NOOP("sonvira::Core", "write"),
    QT_TRANSLATE_NOOP("sonvira::Core", "create"),
    QT_TRANSLATE_NOOP("sonvira::Core", "replace"),
    // Why the reader refused a file, and what a loaded one needed; numbers stand as %1, %2.
    QT_TRANSLATE_NOOP("sonvira::Core", "the file is not a WAV file (it does not start with RIFF)"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file is a RIFF file but not a WAV file"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the RF64 file has no ds64 chunk"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file has no data chunk"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file has too many chunks before its samples"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the extensible fmt chunk is too short"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file uses an unknown extensible sub-format"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file has no channels"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file holds no samples"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file holds more samples than the editor can take"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file has no fmt chunk before its samples"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file has %1 channels; at most %2 are supported"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the sample rate %1 is not valid"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the sample rate %1 is too high for %2 channels"),
    QT_TRANSLATE_NOOP("sonvira::Core", "PCM samples of %1 bits are not supported"),
    QT_TRANSLATE_NOOP("sonvira::Core", "floating-point samples of %1 bits are not supported"),
    QT_TRANSLATE_NOOP("sonvira::Core", "%1 bytes after the samples form no whole chunk and were dropped"),
    QT_TRANSLATE_NOOP("sonvira::Core", "%1 bytes after the end of the RIFF chunk were ignored"),
    QT_TRANSLATE_NOOP("sonvira::Core", "an RF64 file: Save writes it as a plain WAV file"),
    QT_TRANSLATE_NOOP("sonvira::Core", "converted from %1-bit samples to %2-bit"),
    QT_TRANSLATE_NOOP("sonvira::Core", "converted from %1-bit float samples to %2-bit"),
    QT_TRANSLATE_NOOP("sonvira::Core", "converted from A-law samples to %1-bit"),
    QT_TRANSLATE_NOOP("sonvira::Core", "converted from mu-law samples to %1-bit"),
    QT_TRANSLATE_NOOP("sonvira::Core", "This file holds %1-bit samples. Saving writes %2-bit samples over it."),
    QT_TRANSLATE_NOOP("sonvira::Core", "This file holds %1-bit float samples. Saving writes %2-bit samples over it."),
    QT_TRANSLATE_NOOP("sonvira::Core", "This file holds A-law samples. Saving writes %1-bit samples over it."),
    QT_TRANSLATE_NOOP("sonvira::Core", "This file holds mu-law samples. Saving writes %1-bit samples over it."),
    // The tools' checks of what was typed.
    QT_TRANSLATE_NOOP("sonvira::Core", "no time given"),
    QT_TRANSLATE_NOOP("sonvira::Core", "expected a time as h:m:s.mmm, got '%1'"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the seconds must be below %1 in '%2'"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the minutes must be below %1 in '%2'"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The peak level must lie between -%1 and %2 dB"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The gain must lie between -%1 and +%2 dB"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The silence must last at least one frame"),
};

// The translation of `text`; one with numbers or a quoted part is looked up with them as %1,
// %2 ... and gets them back. Without a translation, `text` as it came.
QString Core(const QString& text) {
    const QByteArray source = text.toUtf8();
    const QString exact = QCoreApplication::translate(kCoreContext, source.constData());
    if (exact != text) return exact;
    static const QRegularExpression variable(QStringLiteral("'[^']*'|\\d+"));
    QStringList numbers;
    QString pattern;
    qsizetype at = 0;
    for (auto it = variable.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString token = m.captured();
        const QString place = QLatin1Char('%') + QString::number(numbers.size() + 1);
        const bool quoted = token.startsWith(QLatin1Char('\''));
        pattern += text.mid(at, m.capturedStart() - at) + (quoted ? QLatin1Char('\'') + place + QLatin1Char('\'') : place);
        numbers << (quoted ? token.mid(1, token.size() - 2) : token);
        at = m.capturedEnd();
    }
    if (numbers.isEmpty()) return text;
    pattern += text.mid(at);
    QString translated = QCoreApplication::translate(kCoreContext, pattern.toUtf8().constData());
    if (translated == pattern) return text;
    for (const QString& n : numbers) translated = translated.arg(n);
    return translated;
}

}  // namespace

bool InstallTranslations(const QLocale& locale) {
    auto* own = new QTranslator(QCoreApplication::instance());
    const bool found = own->load(locale, QStringLiteral("sonvira"), QStringLiteral("_"), QStringLiteral(":/i18n"));
    if (found) QCoreApplication::installTranslator(own);
    else delete own;
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else delete qt;
    return found;
}

QString CommandText(const char* text) {
    return text && *text ? QCoreApplication::translate(kCommandsContext, text) : QString::fromUtf8(text);
}

QString CoreText(const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (t.isEmpty()) return t;
    // A message over several lines ("Invalid File", then the reason): each line on its own.
    if (t.contains(QLatin1Char('\n'))) {
        QStringList lines = t.split(QLatin1Char('\n'));
        for (QString& line : lines) line = CoreText(line.toStdString());
        return lines.join(QLatin1Char('\n'));
    }
    // A label's fixed part before its value.
    for (const ViewLabel& l : kViewLabels) {
        const QString fixed = QString::fromLatin1(l.layoutCaption);
        if (fixed.endsWith(QLatin1Char(':')) && t.startsWith(fixed)) return Core(fixed) + t.mid(fixed.size());
    }
    // "Cannot WHAT 'PATH': REASON" (the reason comes from the system, in its language).
    static const QRegularExpression cannot(QStringLiteral("^Cannot (\\w+) '(.*)': (.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = cannot.match(t); m.hasMatch())
        return Core(QStringLiteral("Cannot %1 '%2': %3")).arg(Core(m.captured(1)), m.captured(2), m.captured(3));
    // "HEAD: DETAIL", each part translated on its own.
    if (const qsizetype colon = t.indexOf(QStringLiteral(": ")); colon > 0)
        return Core(t.left(colon)) + QStringLiteral(": ") + Core(t.mid(colon + 2));
    return Core(t);
}

}  // namespace sonvira
