#include "ui/qt_sound_player.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>

namespace sonvira {

QtSoundPlayer::QtSoundPlayer() = default;
QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::PlayAsync(const std::string& path) {
    // Qt caches decoded samples by URL while any effect holds it, and the playback file is
    // rewritten under the same name: drop the old effect and give the URL a new revision, so
    // every play reads the file as it is now.
    if (m_effect) m_effect->stop();
    m_effect.reset();
    QUrl url = QUrl::fromLocalFile(QFile::decodeName(path.c_str()));
    url.setQuery(QStringLiteral("rev=%1").arg(++m_revision));
    m_effect = std::make_unique<QSoundEffect>();
    m_effect->setSource(url);
    // Starts as soon as the file is loaded; with no sound device nothing is heard or shown.
    m_effect->play();
}

void QtSoundPlayer::Stop() {
    if (m_effect) m_effect->stop();
}

}  // namespace sonvira
