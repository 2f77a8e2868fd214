// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window a window test works on: a folder of its own, stand-in dialogs and player, and the
// window over them. A test class derives from it (after QObject) and calls StartWindow in init()
// and StopWindow in cleanup().

#include <memory>

#include "support/wav_bytes.h"
#include "ui/fakes.h"
#include "ui/frm_main.h"
#include "ui/paths.h"

namespace sonvira::test {

class WindowFixture {
protected:
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<FakeServices> m_services;
    std::unique_ptr<FakePlayer> m_player;
    std::unique_ptr<frmMain> m_w;

    frmMain& W() { return *m_w; }
    // The program and its play file in the test's folder; no settings file, no journal.
    AppFolders Folders() const {
        AppFolders f;
        f.program = QString::fromStdString(m_dir->Path().string());
        f.playFile = QString::fromStdString(m_dir->File("temp.wav"));
        return f;
    }
    // A new folder and stand-ins, without a window yet.
    void StartFolder() {
        m_dir = std::make_unique<TempDir>();
        m_services = std::make_unique<FakeServices>();
        m_player = std::make_unique<FakePlayer>();
    }
    // A new window on `folders`, as a new start of the program: the old one ends first, so that
    // what it leaves behind (settings, journal) is there for the new one.
    void OpenWindow(const AppFolders& folders) {
        m_w.reset();
        m_w = std::make_unique<frmMain>(*m_services, m_player.get(), folders);
    }
    void StartWindow() {
        StartFolder();
        OpenWindow(Folders());
    }
    void StopWindow() {
        m_w.reset();
        m_dir.reset();
    }
};

}  // namespace sonvira::test
