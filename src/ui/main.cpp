// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <iostream>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include "ui/command_line.h"
#include "ui/frm_main.h"
#include "ui/paths.h"
#include "ui/program_icon.h"
#include "ui/qt_sound_player.h"
#include "ui/translations.h"
#include "ui/ui_services.h"

int main(int argc, char** argv) {
    const sonvira::CommandLine line = sonvira::ParseCommandLine({argv + 1, argv + argc});
    if (line.action == sonvira::CommandLine::Action::Help || line.action == sonvira::CommandLine::Action::Usage) {
        // A core application only, for the translator: help and usage errors need no display.
        QCoreApplication printer(argc, argv);
        sonvira::InstallTranslations(QLocale());
        if (line.action == sonvira::CommandLine::Action::Help) {
            std::cout << sonvira::CommandLineHelp();
            return 0;
        }
        std::cerr << sonvira::UsageText(line.error);
        return 2;
    }
    if (line.action == sonvira::CommandLine::Action::Version) {
        std::cout << sonvira::VersionText();
        return 0;
    }

    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("sonvira"));
        QApplication::setApplicationVersion(QStringLiteral(SONVIRA_VERSION));
        // The desktop matches the window to its entry, and so to the entry's icon and name.
        sonvira::IdentifyToDesktop();
        sonvira::InstallTranslations(QLocale());
        sonvira::QtUiServices services;
        sonvira::QtSoundPlayer player;
        sonvira::frmMain window(services, &player, sonvira::DefaultFolders());
        window.show();
        // The unsaved work of a window that ended without saving comes first.
        QTimer::singleShot(0, &window, [&window] { window.OfferRecovery(); });
        if (!line.file.empty()) {
            // Once the window is up, so that a rejected file's message has its owner on the screen.
            const QString path = QFileInfo(QFile::decodeName(line.file.c_str())).absoluteFilePath();
            QTimer::singleShot(0, &window, [&window, path] { window.OpenPath(path); });
        }
        status = app.exec();
    }
    sonvira::EndProcess(status);
}
