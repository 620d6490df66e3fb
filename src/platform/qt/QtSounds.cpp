#include "platform/qt/QtSounds.h"

#include <QFile>
#include <QSoundEffect>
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

std::unique_ptr<Sound> QtSounds::loadSound(const QString& name, double volume) {
    const QString path = QStringLiteral(":/sounds/%1.wav").arg(name);
    if (!QFile::exists(path))
        return nullptr;
    return std::make_unique<EffectSound>(path, volume);
}

void QtSounds::playSystemSound(int) {
    // The desktop's event sounds come with the Linux services; until then, silence.
}

} // namespace kaleidra::platform
