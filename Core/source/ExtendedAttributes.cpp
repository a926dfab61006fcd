/*
 * Brings the extended attributes of an open descriptor in line with those of a path. Both name
 * lists are read before anything changes; then differing values are set, and names found only on
 * the descriptor are removed. The two templates take the system call as a callable, so one loop
 * serves both path and descriptor. A failed set or removal ends the copy and leaves the earlier
 * changes in place.
 */
#include "ExtendedAttributes.h"

#include <QList>

#include <cerrno>
#include <sys/xattr.h>

namespace
{
bool unsupported(int error)
{
    return error == ENOTSUP || error == ENOSYS;
}

// The names, or an error; an empty list where attributes are not supported.
template <typename Sizer> int namesOf(Sizer list, QList<QByteArray>& names)
{
    names.clear();
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        // A null buffer of size 0 only asks for the length. The list may grow before the second
        // call, which then fails with ERANGE and is tried again, four times at most.
        const ssize_t size = list(nullptr, 0);
        if (size < 0)
            return unsupported(errno) ? 0 : errno;
        if (size == 0)
            return 0;
        QByteArray buffer(static_cast<int>(size), '\0');
        const ssize_t got = list(buffer.data(), buffer.size());
        if (got < 0)
        {
            if (errno == ERANGE)
                continue; // grew meanwhile
            return errno;
        }
        buffer.truncate(static_cast<int>(got));
        // Each name ends with a NUL, so "a\0b\0" splits into "a", "b" and an empty last piece that
        // must be dropped.
        for (const QByteArray& name : buffer.split('\0'))
            if (!name.isEmpty())
                names.append(name);
        return 0;
    }
    return ERANGE;
}

// A missing attribute is no error: the result is 0 with present false, also when it vanishes
// between the two calls.
template <typename Getter> int valueOf(Getter get, QByteArray& value, bool& present)
{
    present = false;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return errno == ENODATA ? 0 : errno;
        value = QByteArray(static_cast<int>(size), '\0');
        const ssize_t got = get(value.data(), value.size());
        if (got < 0)
        {
            if (errno == ERANGE)
                continue;
            return errno == ENODATA ? 0 : errno;
        }
        value.truncate(static_cast<int>(got));
        present = true;
        return 0;
    }
    return ERANGE;
}
} // namespace

namespace ExtendedAttributes
{
int copy(const QByteArray& source, int fd)
{
    QList<QByteArray> wanted;
    QList<QByteArray> present;
    if (const int error = namesOf(
            [&](char* list, size_t size) { return ::llistxattr(source.constData(), list, size); }, wanted))
        return error;
    if (const int error =
            namesOf([&](char* list, size_t size) { return ::flistxattr(fd, list, size); }, present))
        return error;
    for (const QByteArray& name : wanted)
    {
        QByteArray value;
        QByteArray current;
        bool has = false;
        bool hasCurrent = false;
        if (const int error =
                valueOf([&](void* data, size_t size)
                        { return ::lgetxattr(source.constData(), name.constData(), data, size); },
                        value, has))
            return error;
        if (!has)
            continue;
        (void)valueOf([&](void* data, size_t size) { return ::fgetxattr(fd, name.constData(), data, size); },
                      current, hasCurrent);
        // An equal value is left alone, which spares a set call that could be refused. If the
        // current value cannot be read, hasCurrent stays false and the value is set.
        if (hasCurrent && current == value)
            continue;
        if (::fsetxattr(fd, name.constData(), value.constData(), static_cast<size_t>(value.size()), 0) != 0)
            return errno;
    }
    for (const QByteArray& name : present)
    {
        // ENODATA means the attribute is already gone, which is the state wanted here.
        if (!wanted.contains(name) && ::fremovexattr(fd, name.constData()) != 0 && errno != ENODATA)
            return errno;
    }
    return 0;
}
} // namespace ExtendedAttributes
