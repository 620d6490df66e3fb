#pragma once

#include <QMetaObject>
#include <QString>
#include <atomic>
#include <cstdio>
#include <functional>

class QQuickWindow;

namespace kaleidra {

/// For the benchmark's probe: each frame of a window as it goes to the display server, one
/// line a frame, "<steady clock in ns> <selected index>", where the index is the selection
/// the frame was built with. The probe reads the same monotonic clock, so that it can time a
/// key to the first frame that shows what the key did. Off unless a path is given.
class FrameLog {
public:
    /// Logs `window`'s frames to `path` (appending); `selection` is asked on the main thread
    /// as each frame is prepared. Without a path, or when the file cannot be opened (a line
    /// on stderr says so), it logs nothing.
    FrameLog(QQuickWindow* window, const QString& path, std::function<int()> selection);
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

private:
    std::FILE* file_ = nullptr;
    std::atomic<int> preparing_{-1}; // written on the main thread, read where frames swap
    QMetaObject::Connection prepared_, swapped_;
};

} // namespace kaleidra
