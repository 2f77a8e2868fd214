#include <QApplication>

#include "ui/frm_main.h"
#include "ui/paths.h"
#include "ui/qt_sound_player.h"
#include "ui/ui_services.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sonvira"));
    sonvira::QtUiServices services;
    sonvira::QtSoundPlayer player;
    sonvira::frmMain window(services, &player, sonvira::DefaultFolders());
    window.show();
    return app.exec();
}
