#include "platform/qt/QtSounds.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>

namespace kaleidra::platform {

namespace {
class EffectSound final : public Sound {
public:
    EffectSound(const QString& path, double volume) {
        effect_.setSource(QUrl(QStringLiteral("qrc") + path));
        effect_.setVolume(static_cast<float>(volume));
    }
    bool isPlaying() override { return effect_.isPlaying(); }
    void stop() override { effect_.stop(); }
    void play() override { effect_.play(); }

private:
    QSoundEffect effect_;
};
} // namespace

struct QtSounds::Player {
    QAudioOutput output;
    QMediaPlayer player;
    Player() { player.setAudioOutput(&output); }
};

QtSounds::QtSounds() = default;
QtSounds::~QtSounds() = default;

std::unique_ptr<Sound> QtSounds::loadSound(const QString& name, double volume) {
    const QString path = QStringLiteral(":/sounds/%1.wav").arg(name);
    if (!QFile::exists(path))
        return nullptr;
    return std::make_unique<EffectSound>(path, volume);
}

QString QtSounds::systemSoundFile(int soundId) {
    // The macOS identifiers of the two clicks, mapped to the nearest freedesktop sounds.
    const char* name = soundId == 1104   ? "audio-volume-change"
                       : soundId == 1105 ? "message"
                                         : nullptr;
    if (!name)
        return {};
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString file =
            QStringLiteral("%1/sounds/freedesktop/stereo/%2.oga").arg(data, QLatin1String(name));
        if (QFile::exists(file))
            return file;
    }
    return {};
}

void QtSounds::playSystemSound(int soundId) {
    const QString file = systemSoundFile(soundId);
    if (file.isEmpty())
        return;
    if (!player_)
        player_ = std::make_unique<Player>();
    player_->player.stop();
    player_->player.setSource(QUrl::fromLocalFile(file));
    player_->player.play();
}

} // namespace kaleidra::platform
