#include <cstdio>
#include <iostream>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include "ui/command_line.h"
#include "ui/frm_main.h"
#include "ui/paths.h"
#include "ui/qt_sound_player.h"
#include "ui/translations.h"
#include "ui/ui_services.h"

int main(int argc, char** argv) {
    const sonvira::CommandLine line = sonvira::ParseCommandLine({argv + 1, argv + argc});
    switch (line.action) {
        case sonvira::CommandLine::Action::Help: std::cout << sonvira::CommandLineHelp(); return 0;
        case sonvira::CommandLine::Action::Version: std::cout << sonvira::VersionText(); return 0;
        case sonvira::CommandLine::Action::Usage: std::cerr << sonvira::UsageText(line.error); return 2;
        case sonvira::CommandLine::Action::Run: break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sonvira"));
    QApplication::setApplicationVersion(QStringLiteral(SONVIRA_VERSION));
    sonvira::InstallTranslations(QLocale());
    sonvira::QtUiServices services;
    sonvira::QtSoundPlayer player;
    sonvira::frmMain window(services, &player, sonvira::DefaultFolders());
    window.show();
    if (!line.file.empty()) {
        // Once the window is up, so that a rejected file's message has its owner on the screen.
        const QString path = QFileInfo(QFile::decodeName(line.file.c_str())).absoluteFilePath();
        QTimer::singleShot(0, &window, [&window, path] { window.OpenPath(path); });
    }
    return app.exec();
}
