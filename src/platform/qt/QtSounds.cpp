/*
 * Provides sounds in two ways. loadSound wraps a bundled WAV resource in a Sound backed by
 * QSoundEffect, returning null when no resource of that name exists. playSystemSound finds a
 * freedesktop theme file and launches an external player detached. The volume is passed straight
 * to the effect as a float.
 */
#include "platform/qt/QtSounds.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>

namespace kaleidra::platform {

namespace {
class EffectSound final : public Sound {
public:
    EffectSound(const QString& path, double volume) {
        // ":/sounds/x.wav" becomes "qrc:/sounds/x.wav", the URL form QSoundEffect takes for a
        // resource.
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
    // Checked up front so that an unknown name yields null rather than an effect that never plays.
    if (!QFile::exists(path))
        return nullptr;
    return std::make_unique<EffectSound>(path, volume);
}

QString QtSounds::systemSoundFile(SystemSound sound) {
    // The nearest sounds of the freedesktop theme.
    const char* name = sound == SystemSound::Click ? "audio-volume-change" : "message";
    // Tries each data folder in the order Qt lists them and returns the first that has the file,
    // for example ".../sounds/freedesktop/stereo/message.oga".
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString file =
            QStringLiteral("%1/sounds/freedesktop/stereo/%2.oga").arg(data, QLatin1String(name));
        if (QFile::exists(file))
            return file;
    }
    return {};
}

void QtSounds::playSystemSound(SystemSound sound) {
    const QString file = systemSoundFile(sound);
    if (file.isEmpty())
        return;
    // An argument list, never a shell line; the player ends by itself.
    const QString canberra = QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play"));
    if (!canberra.isEmpty()) {
        // The player is started detached, so nothing in Kaleidra waits for it or keeps a QProcess
        // for it.
        QProcess::startDetached(canberra, {QStringLiteral("--file=") + file});
        return;
    }
    const QString paplay = QStandardPaths::findExecutable(QStringLiteral("paplay"));
    // Without either player nothing plays, and no error is reported.
    if (!paplay.isEmpty())
        QProcess::startDetached(paplay, {file});
}

} // namespace kaleidra::platform
