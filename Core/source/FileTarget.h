#pragma once

#include <QByteArray>

// The file that a save over `path` really writes: a symbolic link is
// followed to its final target, so that the link stays a link.
namespace FileTarget
{
// The absolute final target of `path` (itself when it is no link); a link
// that points nowhere yields the path it names, so the save creates it.
// Empty with `error` set when the chain of links is too long.
QByteArray resolve(const QByteArray& path, int& error);

// The folder part and the name part of an absolute path.
QByteArray folderOf(const QByteArray& path);
QByteArray nameOf(const QByteArray& path);
} // namespace FileTarget
