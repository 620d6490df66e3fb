/*
 * Installs a file or folder at a target path in stages. It first copies the source to a hidden
 * sibling named ".NAME.new", then renames the current target to ".NAME.old", renames the new copy
 * to the target's name, and deletes the old copy last. copyTree recurses through folders and
 * carries file permissions across. removeTree clears leftovers, deleting a symlink itself rather
 * than what it points to. Each failure path removes the partial copy, and if the old copy had been
 * moved aside, renames it back.
 */
#include "platform/qt/Installer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace kaleidra::platform {

namespace {
// Copies a file with its permission bits, or a folder recursively including hidden and system
// entries. It stops at the first failure and leaves what was copied so far for the caller to
// remove. Anything that is neither a file nor a folder, such as a dangling symlink, fails.
bool copyTree(const QString& from, const QString& to) {
    const QFileInfo info(from);
    if (info.isFile())
        return QFile::copy(from, to) && QFile::setPermissions(to, QFile::permissions(from));
    if (!info.isDir() || !QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (!copyTree(it.filePath(), to + QLatin1Char('/') + it.fileName()))
            return false;
    }
    return true;
}

bool removeTree(const QString& path) {
    const QFileInfo info(path);
    // A dangling symlink reports exists() as false, so the isSymLink test keeps it from counting
    // as already gone.
    if (!info.exists() && !info.isSymLink())
        return true;
    // A symlink to a folder falls through to QFile::remove, which deletes the link and never
    // recurses into its target.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}
} // namespace

std::optional<QString> installCopy(const QString& source, const QString& target) {
    if (!QFileInfo::exists(source))
        return QStringLiteral("nothing to copy at ") + source;
    const QString parent = QFileInfo(target).absolutePath();
    const QString fresh =
        parent + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".new");
    const QString old =
        parent + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".old");
    // Clears leftovers of an earlier interrupted install so that the copy and the renames start on
    // free names.
    removeTree(fresh);
    removeTree(old);
    if (!QFileInfo(parent).isDir() || !copyTree(source, fresh)) {
        removeTree(fresh);
        return QStringLiteral("could not copy to ") + parent;
    }
    // Swap: the old copy steps aside, the new one takes its name, then the old one goes.
    const bool hadOld = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
    // QDir::rename is tried second, for a folder that the file rename did not move.
    if (hadOld && !QFile::rename(target, old) && !QDir().rename(target, old)) {
        removeTree(fresh);
        return QStringLiteral("could not move the installed copy aside");
    }
    if (!QFile::rename(fresh, target) && !QDir().rename(fresh, target)) {
        // Putting the old copy back is best effort: its result is not checked, and the same error
        // is returned either way.
        if (hadOld)
            QDir().rename(old, target); // put the old copy back
        removeTree(fresh);
        return QStringLiteral("could not put the new copy in place");
    }
    // The old copy is deleted only once the new copy holds the target's name.
    removeTree(old);
    return std::nullopt;
}

} // namespace kaleidra::platform
