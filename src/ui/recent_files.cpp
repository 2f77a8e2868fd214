// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/recent_files.h"

namespace sonvira {

RecentFiles::RecentFiles(const QStringList& stored) {
    // Goes from the oldest to the newest: Add() prepends, so the stored order comes out unchanged.
    for (auto it = stored.crbegin(); it != stored.crend(); ++it)
        if (!it->isEmpty()) Add(*it);
}

void RecentFiles::Add(const QString& path) {
    m_paths.removeAll(path);
    m_paths.prepend(path);
    while (m_paths.size() > kMaximum) m_paths.removeLast();
}

void RecentFiles::Remove(const QString& path) { m_paths.removeAll(path); }

}  // namespace sonvira
