#pragma once

#include <QString>
#include <memory>

namespace kaleidra::platform {

/// A loaded short sound.
class Sound {
public:
    virtual ~Sound() = default;
    /// Whether the sound is playing right now.
    virtual bool isPlaying() = 0;
    /// Stops the sound if it plays.
    virtual void stop() = 0;
    /// Plays the sound from its beginning.
    virtual void play() = 0;
};

/// The desktop's own sounds Kaleidra may play where its own cannot be loaded.
enum class SystemSound {
    Click,  ///< a short click, as a volume change makes
    Notice, ///< a softer notice, as a message makes
};

/// Feedback sounds. Without an audio device everything still succeeds, silently.
class Sounds {
public:
    virtual ~Sounds() = default;

    /// Loads one of the application's sound assets by name at a volume of 0 … 1;
    /// nullptr when it cannot be loaded.
    virtual std::unique_ptr<Sound> loadSound(const QString& name, double volume) = 0;
    /// Plays one of the desktop's sounds; nothing when the desktop has none.
    virtual void playSystemSound(SystemSound sound) = 0;
};

} // namespace kaleidra::platform
