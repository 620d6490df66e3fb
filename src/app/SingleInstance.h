#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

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

/// One Kaleidra per user and display: a second start hands over to the running one (which
/// shows its Studio) and ends, instead of fighting it for the keyboard.
///
/// The instance's socket and lock live in a folder that only this user can enter (the
/// session's runtime folder), so no other user can stand in for either; every connection is
/// checked to come from this user all the same.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    /// What a connection to the running Kaleidra came to.
    enum class Reached {
        Yes,       ///< it was told
        NoneRuns,  ///< no Kaleidra holds this display's lock
        NoAnswer,  ///< one holds the lock but did not take the connection in time
        NotTrusted ///< the folder, the socket or its listener is not this user's: nothing sent
    };

    /// Takes the display's instance lock, waiting up to waitMs for a Kaleidra that is ending
    /// (one that restarts us); true when this process is now the one. The kernel drops the
    /// lock when its holder ends, however it ends, so a crash never blocks the next start.
    /// False with `why` set when the folder or lock cannot be trusted or made.
    bool claim(int waitMs = 0, QString* why = nullptr);
    /// Tells the Kaleidra that holds the lock to show itself, waiting up to waitMs for it to
    /// answer (it may have just started).
    static Reached handOverToRunning(int waitMs = 10000, QString* why = nullptr);
    /// Sends the command to the Kaleidra of this user and display, waiting up to waitMs while
    /// one runs but does not take it yet (starting, or busy with many at once). Needs no lock
    /// and no display connection.
    static Reached sendToRunning(RemoteCommand command, int waitMs = 3000, QString* why = nullptr);
    /// Connects to the running Kaleidra's socket once: the connected descriptor (blocking,
    /// close-on-exec) once its listener is known to be this user, else -1 with what happened.
    static int connectToRunning(Reached* failure, QString* why = nullptr);

    /// Takes a browser extension's connection, relayed by a native messaging host that the
    /// browser with this process id started; the callee owns the socket.
    using ExtensionHandler = std::function<void(QLocalSocket* socket, qint64 browserPid)>;
    using CommandHandler = std::function<void(RemoteCommand)>;

    /// Starts answering later starts; `onHandOver` runs for each of them. Connections from
    /// native messaging hosts go to `onExtension` (closed when there is none), commands to
    /// `onCommand` (ignored when there is none). Needs the lock; false with `why` otherwise.
    bool listen(std::function<void()> onHandOver, ExtensionHandler onExtension = {},
                CommandHandler onCommand = {}, QString* why = nullptr);
    /// What a command's line starts with, followed by its word.
    static constexpr const char* kCommandGreeting = "switcher";
    /// What a native messaging host says first, followed by its browser's process id.
    static constexpr const char* kExtensionGreeting = "native-messaging";
    /// At most this many connections are open at once; past it the one idle longest goes.
    static constexpr int kMaxConnections = 64;

    /// The display this Kaleidra serves, as the user named it: sway's Wayland display, else
    /// the X display.
    static QString displayName();
    /// The display's identity, whatever it was called: `:0`, `:0.0` and `unix:0` are one X
    /// display; a Wayland display is its socket's path. Names the socket and the lock.
    static QString instanceKey();
    /// The folder of this user's alone that holds the socket and the lock: the session's
    /// runtime folder, else a folder of the user's own under their account's home. Nullopt, with
    /// why, when it is not this user's alone or cannot be made.
    static std::optional<QString> folder(QString* why = nullptr);
    /// The socket's and the lock's paths in that folder; empty when there is none.
    static QString socketPath();
    static QString lockPath();

    /// Open connections, for tests.
    int connectionCount() const { return int(connections_.size()); }

private:
    struct Connection {
        qint64 lastHeardMs = 0; ///< when it last sent anything (or was accepted)
        bool greeted = false;
        bool handedOver = false; ///< a browser's, which the extensions' hub ends
    };
    static Reached sendLine(const QByteArray& line, int waitMs, QString* why);
    /// The socket's path in that folder.
    static QString socketPathIn(const QString& folder);
    void acceptPending();
    /// Closes the connection idle longest (no greeting, or nothing heard for a while); false
    /// when every open one is busy.
    bool dropIdlest();
    /// Hands a new connection on once its first line has come.
    void greet(QLocalSocket* socket);
    void forget(QLocalSocket* socket);

    int listenFd_ = -1;
    int lockFd_ = -1;
    QString socketPath_; ///< where the lock's holder listens: the lock is beside it
    QSocketNotifier* notifier_ = nullptr;
    QTimer* resume_ = nullptr;
    QHash<QLocalSocket*, Connection> connections_;
    bool toldOfStranger_ = false;
    bool toldOfLimit_ = false;
    std::function<void()> onHandOver_;
    ExtensionHandler onExtension_;
    CommandHandler onCommand_;
};

} // namespace kaleidra
