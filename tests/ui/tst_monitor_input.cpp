// SPDX-License-Identifier: GPL-3.0-or-later
// Edit > Preferences against a sound server with a null sink (e2e_player.sh starts a private one):
// the sink's "Monitor of ..." source is among the recording inputs the window offers, the dialog
// lists it by that name and gives its id when it is chosen, and the choice is kept, so that the
// next window offers it as chosen and connected. Without a server no monitor is offered.

#include <QAction>
#include <QComboBox>
#include <QTest>

#include <algorithm>

#include "ui/tool_dialogs.h"
#include "ui/window_fixture.h"

namespace sonvira {

class TstMonitorInput : public QObject, test::WindowFixture {
    Q_OBJECT

    static bool WithServer() { return qEnvironmentVariable("SONVIRA_SOUND") == QStringLiteral("server"); }

    // The inputs the window offers in Preferences, the dialog cancelled.
    std::vector<InputChoice> Offered() {
        m_services->preferencesAnswers = {std::nullopt};
        W().MenuItem("mnuPreferences")->trigger();
        return m_services->preferencesRequests.back().second;
    }

private slots:
    void init() {
        StartFolder();
        m_folders = Folders();
        m_folders.settingsFile = QString::fromStdString(m_dir->File("settings.ini"));
        OpenWindow(m_folders);
    }
    void cleanup() { StopWindow(); }

    void theSinksMonitorIsOfferedAndCanBeChosen() {
        const std::vector<InputChoice> inputs = Offered();
        const auto monitor = std::find_if(inputs.begin(), inputs.end(), [](const InputChoice& c) {
            return c.name.startsWith(QStringLiteral("Monitor of"));
        });
        if (!WithServer()) {
            QVERIFY(monitor == inputs.end());
            return;
        }
        QVERIFY2(monitor != inputs.end(), qPrintable(QString::number(inputs.size()) + QStringLiteral(" inputs")));
        QVERIFY2(monitor->id.endsWith("nullsink.monitor"), monitor->id.constData());
        const QString name = monitor->name;
        const Preferences chosen{monitor->id};

        PreferencesDialog dialog({}, inputs);
        const int at = dialog.Input()->findText(name);
        QVERIFY(at > 0);  // after the system default
        dialog.Input()->setCurrentIndex(at);
        QCOMPARE(dialog.Chosen(), chosen);

        m_services->preferencesAnswers = {dialog.Chosen()};
        W().MenuItem("mnuPreferences")->trigger();
        OpenWindow(m_folders);
        const std::vector<InputChoice> again = Offered();
        QCOMPARE(m_services->preferencesRequests.back().first, chosen);
        PreferencesDialog shown(m_services->preferencesRequests.back().first, again);
        QCOMPARE(shown.Input()->currentText(), name);  // listed, not "(not connected)"
        QCOMPARE(shown.Input()->count(), int(again.size()) + 1);
        QVERIFY(m_services->messages.empty());
    }

private:
    AppFolders m_folders;
};

}  // namespace sonvira

QTEST_MAIN(sonvira::TstMonitorInput)
#include "tst_monitor_input.moc"
