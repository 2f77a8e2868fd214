// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/paths.h"

#include "editor/journal.h"
#include "editor/spill_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace sonvira {

namespace {

constexpr auto kPlayFile = "temp.wav";
constexpr auto kHelpPage = "index.htm";

}  // namespace

QString PlayFilePath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString own = runtime.startsWith(QLatin1Char('/'))
                            ? QDir(runtime).filePath(QStringLiteral("sonvira"))
                            : QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return QDir(own).filePath(kPlayFile);
}

QString HelpPagePath(const AppFolders& folders, const QLocale& locale) {
    // index.de.htm for German, and so on; English and every language without a page: index.htm.
    QStringList names;
    for (const QString& language : locale.uiLanguages()) {
        const QString code = language.section(QLatin1Char('-'), 0, 0).toLower();
        if (code == QLatin1String("en") || code == QLatin1String("c")) break;
        if (!code.isEmpty() && !names.contains(code)) names << QStringLiteral("index.%1.htm").arg(code);
    }
    names << QString::fromLatin1(kHelpPage);
    QStringList candidates{folders.program};
    candidates += folders.data;
    for (const QString& name : names)
        for (const QString& folder : candidates) {
            if (folder.isEmpty()) continue;
            const QFileInfo page(QDir(folder).filePath(name));
            if (page.isFile()) return page.absoluteFilePath();
        }
    return {};
}

AppFolders DefaultFolders() {
    AppFolders f;
    f.program = QCoreApplication::applicationDirPath();
    f.data << QDir(f.program).filePath("../share/sonvira");
#ifdef SONVIRA_DATA_DIR
    f.data << QStringLiteral(SONVIRA_DATA_DIR);
#endif
    f.playFile = PlayFilePath();
    // $XDG_CONFIG_HOME/sonvira/sonvira.conf, else ~/.config/sonvira/sonvira.conf.
    f.settingsFile = QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("sonvira"),
                               QStringLiteral("sonvira"))
                         .fileName();
    f.recoveryFolder = QFile::decodeName(RecoveryFolder().c_str());
    f.historyFolder = QFile::decodeName(HistoryCacheFolder().c_str());
    return f;
}

}  // namespace sonvira
