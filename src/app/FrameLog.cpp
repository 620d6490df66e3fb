#include "app/FrameLog.h"

#include <QFile>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <chrono>

namespace {
Q_LOGGING_CATEGORY(lcFrames, "kaleidra.frames")
} // namespace

namespace kaleidra {

FrameLog::FrameLog(QQuickWindow* window, const QString& path, std::function<int()> selection) {
    if (!window || path.isEmpty())
        return;
    file_ = std::fopen(QFile::encodeName(path).constData(), "a");
    if (!file_) {
        qCWarning(lcFrames, "cannot write the frame log %s", qPrintable(path));
        return;
    }
    // afterAnimating comes on the main thread before each frame's scene is taken over;
    // frameSwapped where the frame is swapped (the render thread, with a threaded loop).
    prepared_ =
        QObject::connect(window, &QQuickWindow::afterAnimating, window,
                         [this, selection = std::move(selection)] { preparing_ = selection(); });
    swapped_ = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [this] {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
            std::fprintf(file_, "%lld %d\n", static_cast<long long>(ns), preparing_.load());
            std::fflush(file_);
        },
        Qt::DirectConnection);
}

FrameLog::~FrameLog() {
    QObject::disconnect(prepared_);
    QObject::disconnect(swapped_);
    if (file_)
        std::fclose(file_);
}

} // namespace kaleidra
