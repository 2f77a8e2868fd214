// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File > Open Recent's list: the files opened or saved last, newest first, each once.

#include <QString>
#include <QStringList>

namespace sonvira {

class RecentFiles {
public:
    static constexpr int kMaximum = 8;

    // Takes a stored list as it comes; blanks, repeats and what is beyond the maximum drop out.
    explicit RecentFiles(const QStringList& stored = {});

    // `path` to the front (moved there when it was in the list already).
    void Add(const QString& path);
    void Remove(const QString& path);
    void Clear() { m_paths.clear(); }
    const QStringList& Paths() const { return m_paths; }

private:
    QStringList m_paths;
};

}  // namespace sonvira
