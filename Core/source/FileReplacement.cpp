#include <Core/FileReplacement.h>

#include "ExtendedAttributes.h"
#include "FileTarget.h"
#include "InPlaceWrite.h"
#include "KeptCopy.h"
#include "ReplacementTemporary.h"

#include <Core/StateFolder.h>

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString systemReason(int error)
{
    return qt_error_string(error);
}

// Errors that say a file cannot be made or renamed in the target's folder,
// while the target itself may still be written: the folder is not writable
// or read-only, the target is a mount point of its own (a bind mount), or
// no inode is left for a new file (the reservation then tells whether the
// blocks are there).
bool folderRefusesCreation(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT;
}

bool folderRefusesRename(int error)
{
    return error == EBUSY || error == EXDEV || error == EACCES || error == EPERM;
}

// The rename itself reaches the disk only with its folder; a failure here
// does not undo the replacement, so it is not reported.
void syncFolder(const QByteArray& target)
{
    const int fd = ::open(FileTarget::folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// A new file of the target's owner, group, permissions and extended
// attributes (its ACL among them), or -1 with `error`; `kept` false when
// the owner, the group or an attribute cannot be given to a new file (they
// are kept by writing in place then).
int temporaryLike(const QByteArray& target, const struct stat* existing, QByteArray& name, bool& kept,
                  int& error)
{
    kept = true;
    // Readable by its owner only until it has the target's permissions.
    const int fd = ReplacementTemporary::create(target, existing ? 0600 : 0666, name, error);
    if (fd < 0 || !existing)
        return fd;
    struct stat created = {};
    if (::fstat(fd, &created) != 0 ||
        ((created.st_uid != existing->st_uid || created.st_gid != existing->st_gid) &&
         ::fchown(fd, existing->st_uid, existing->st_gid) != 0))
    {
        kept = false;
        ::unlink(name.constData());
        ::close(fd);
        return -1;
    }
    // After the owner: a change of owner clears the set-user-ID bits.
    if (::fchmod(fd, existing->st_mode & 07777) != 0)
    {
        error = errno;
        ::unlink(name.constData());
        ::close(fd);
        return -1;
    }
    // After the mode, which an ACL's mask would otherwise be set from.
    if (const int failed = ExtendedAttributes::copy(target, fd))
    {
        error = failed;
        kept = false;
        ::unlink(name.constData());
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class Outcome
{
    Replaced,
    Failed,
    NotBeside, // no file could be made or renamed beside the target
};

Outcome replaceBeside(const QByteArray& target, const struct stat* existing, const QByteArray& data,
                      int& error)
{
    QByteArray name;
    bool ownerKept = true;
    const int fd = temporaryLike(target, existing, name, ownerKept, error);
    if (fd < 0)
    {
        if (existing && (!ownerKept || folderRefusesCreation(error)))
            return Outcome::NotBeside;
        return Outcome::Failed;
    }
    error = InPlaceWrite::writeAllAt(fd, data);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // Renamed while still locked, so that no sweep takes it for a leftover.
    if (error == 0 && ::rename(name.constData(), target.constData()) != 0)
        error = errno;
    const bool renamed = error == 0;
    if (!renamed)
        ::unlink(name.constData());
    // The data were synced before the rename; close can add nothing to report.
    ::close(fd);
    if (renamed)
    {
        syncFolder(target);
        return Outcome::Replaced;
    }
    return existing && folderRefusesRename(error) ? Outcome::NotBeside : Outcome::Failed;
}
} // namespace

namespace FileReplacement
{
QString replace(const QString& path, const QByteArray& data)
{
    if (path.isEmpty())
        return systemReason(ENOENT);
    int error = 0;
    const QByteArray target = FileTarget::resolve(QFile::encodeName(path), error);
    if (target.isEmpty())
        return systemReason(error);

    struct stat existing = {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists)
    {
        if (S_ISDIR(existing.st_mode))
            return systemReason(EISDIR);
        if (!S_ISREG(existing.st_mode))
            return QStringLiteral("Not a regular file");
        // As opening it for writing would: the permissions of the effective
        // user, a read-only file system, an immutable file.
        if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
            return systemReason(errno);
    }
    else if (errno != ENOENT)
    {
        return systemReason(errno);
    }

    ReplacementTemporary::removeLeftovers(target);
    // A file of several names keeps them all only when written in place.
    const Outcome outcome = exists && existing.st_nlink > 1
                                ? Outcome::NotBeside
                                : replaceBeside(target, exists ? &existing : nullptr, data, error);
    if (outcome == Outcome::Replaced)
    {
        // A copy kept by an in-place save of the replaced file that was
        // killed is of no use any more: the new file is whole.
        if (exists && KeptCopy::pending(existing))
        {
            int ignored = 0;
            KeptCopy::discard(KeptCopy::pathFor(existing, ignored));
        }
        return {};
    }
    if (outcome == Outcome::NotBeside)
    {
        bool keeping = false;
        error = InPlaceWrite::write(target, data, keeping);
        // The file itself could be written; the user's state folder could not.
        if (error != 0 && keeping)
        {
            const QString part = QStringLiteral("in-place-saves");
            QString why;
            if (StateFolder::path(part, &why).isEmpty())
                return QStringLiteral("No copy of the old contents could be kept in %1 (%2)")
                    .arg(StateFolder::location(part), why);
            return QStringLiteral("No copy of the old contents could be kept in %1: %2")
                .arg(StateFolder::location(part), systemReason(error));
        }
    }
    return error == 0 ? QString() : systemReason(error);
}

QString recover(const QString& path, QByteArray* document)
{
    // Asked at every load: one stat and one look into the state folder
    // when nothing is pending.
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status = {};
    if (::stat(encoded.constData(), &status) != 0 || !KeptCopy::pending(status))
        return {};
    int error = 0;
    const QByteArray target = FileTarget::resolve(encoded, error);
    if (target.isEmpty())
        return {};
    QByteArray kept;
    bool haveKept = false;
    error = InPlaceWrite::recover(target, kept, haveKept);
    if (error == 0)
        return {};
    if (document && haveKept)
        *document = kept;
    return systemReason(error);
}

QString finalTarget(const QString& path)
{
    int error = 0;
    const QByteArray target = FileTarget::resolve(QFile::encodeName(path), error);
    return target.isEmpty() ? path : QFile::decodeName(target);
}

void removeLeftovers(const QString& path)
{
    int error = 0;
    const QByteArray target = FileTarget::resolve(QFile::encodeName(path), error);
    if (!target.isEmpty())
        ReplacementTemporary::removeLeftovers(target);
}

void removeLeftoversOfKind(const QString& path)
{
    int error = 0;
    const QByteArray target = FileTarget::resolve(QFile::encodeName(path), error);
    if (!target.isEmpty())
        ReplacementTemporary::removeLeftoversOfKind(target);
}

QString describeFailure(const QString& path, const QString& reason)
{
    return QStringLiteral("%1: %2").arg(path, reason);
}
} // namespace FileReplacement
