// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the window finds its help page and writes its playback file.

#include <QLocale>
#include <QString>
#include <QStringList>

namespace sonvira {

struct AppFolders {
    QString program;   // the folder that holds the program
    QStringList data;  // installed data folders, searched for the help page after `program`
    QString playFile;  // the playback file PlayPart writes
    // The user's settings (recent files, the window's place); empty: none are read or written.
    QString settingsFile;
    // Where the window keeps the journal of unsaved work and looks for those of ended windows;
    // empty: it keeps none.
    QString recoveryFolder;
    // Where the undo steps that no longer fit in memory go (the user's cache folder); empty:
    // they stay in memory, and the oldest are dropped.
    QString historyFolder;
};

// The folders of the running program: its own folder, the data folder beside it and the one it
// was installed to, the playback file, and the settings in the user's config folder.
AppFolders DefaultFolders();

// temp.wav in a folder of the user's own: sonvira/ in the runtime folder, else the cache folder.
// Never beside the program, which an installed program does not own; nothing is made here (the
// writer makes the folder when it first plays).
QString PlayFilePath();

// The help page of the user's language (index.de.htm for German), else index.htm: from the
// program's folder, else from the first data folder that has one; empty when there is none.
QString HelpPagePath(const AppFolders& folders, const QLocale& locale = QLocale());

}  // namespace sonvira
