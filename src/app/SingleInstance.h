#pragma once

#include <QObject>
#include <functional>

class QLocalServer;

namespace kaleidra {

/// One Kaleidra per user session: a second start hands over to the running one (which
/// shows its Studio) and ends, instead of fighting it for the keyboard.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    /// True when another Kaleidra runs and has been told to show itself.
    bool handOverToRunning();
    /// Waits until no other Kaleidra answers (one that restarts us is still ending).
    void waitUntilAlone(int waitMs);
    /// Starts answering later starts; `onHandOver` runs for each of them.
    bool listen(std::function<void()> onHandOver);

    static QString serverName();

private:
    QLocalServer* server_ = nullptr;
};

} // namespace kaleidra
