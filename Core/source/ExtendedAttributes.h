#pragma once

#include <QByteArray>

// The extended attributes of a file (its POSIX ACL is one of them,
// "system.posix_acl_access"), which a save by rename must give the new file
// so that the user's grants and labels survive it.
namespace ExtendedAttributes
{
// Makes the attributes of the open file `fd` those of `source`: copies each
// one that differs and removes those `source` lacks (a default ACL of the
// folder gives a new file one). 0, or the errno value when one cannot be
// set; a file system without attributes has none to copy.
int copy(const QByteArray& source, int fd);
} // namespace ExtendedAttributes
