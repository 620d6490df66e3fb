#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace kaleidra {

/// What another process asks of the running Kaleidra's switcher (kaleidra --next and the
/// others), so that a window manager's own key bindings can drive it.
enum class RemoteCommand { Show, Next, Previous, Commit, Dismiss };
/// Every command, in the order the help lists them.
inline constexpr RemoteCommand kAllRemoteCommands[] = {
    RemoteCommand::Show, RemoteCommand::Next, RemoteCommand::Previous, RemoteCommand::Commit,
    RemoteCommand::Dismiss};
/// The command's word, as an option (--next) and on the instance socket.
QByteArray remoteCommandWord(RemoteCommand command);
std::optional<RemoteCommand> remoteCommandFromWord(const QByteArray& word);

/// One Kaleidra per user session: a second start hands over to the running one (which
/// shows its Studio) and ends, instead of fighting it for the keyboard.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Takes the session's instance lock, waiting up to waitMs for a Kaleidra that is ending
    /// (one that restarts us); true when this process is now the one. The kernel drops the
    /// lock when its holder ends, however it ends, so a crash never blocks the next start.
    bool claim(int waitMs = 0);
    /// Tells the Kaleidra that holds the lock to show itself, waiting up to waitMs for it to
    /// answer (it may have just started); true when it was told.
    bool handOverToRunning(int waitMs = 10000);
    /// Sends the command to the Kaleidra of this session and display, waiting up to waitMs
    /// for it to listen; true when it was sent. Needs no lock and no display connection.
    static bool sendToRunning(RemoteCommand command, int waitMs = 1000);
    /// Takes a browser extension's connection, relayed by a native messaging host that the
    /// browser with this process id started; the callee owns the socket.
    using ExtensionHandler = std::function<void(QLocalSocket* socket, qint64 browserPid)>;

    using CommandHandler = std::function<void(RemoteCommand)>;

    /// Starts answering later starts; `onHandOver` runs for each of them. Connections from
    /// native messaging hosts go to `onExtension` (closed when there is none), commands to
    /// `onCommand` (ignored when there is none).
    bool listen(std::function<void()> onHandOver, ExtensionHandler onExtension = {},
                CommandHandler onCommand = {});
    /// What a command's line starts with, followed by its word.
    static constexpr const char* kCommandGreeting = "switcher";
    /// What a native messaging host says first, followed by its browser's process id.
    static constexpr const char* kExtensionGreeting = "native-messaging";

    static QString serverName();
    /// The display this Kaleidra serves: sway's Wayland display, else the X display.
    static QString displayName();

    /// The lock file beside the socket.
    static QString lockPath();

private:
    /// Sends one line to the Kaleidra that listens, waiting up to waitMs for it.
    static bool sendLine(const QByteArray& line, int waitMs);
    /// Reads a new connection's first line once it has come, and hands the connection to
    /// whom it names.
    void greet(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
    std::function<void()> onHandOver_;
    ExtensionHandler onExtension_;
    CommandHandler onCommand_;
    int lockFd_ = -1;
};

} // namespace kaleidra
