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
};

QString Core(const QString& text) {
    return QCoreApplication::translate(kCoreContext, text.toUtf8().constData());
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
