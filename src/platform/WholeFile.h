#pragma once

class QByteArray;
class QString;

// A file written whole or reported as not written: every byte handed to the
// system, synced and closed without an error. A full disk shows as its errno
// (ENOSPC, EDQUOT; DiskSpace::isFullError tells it), not as a short file that
// a later check reads as something else.
namespace WholeFile {

// Creates or truncates path and writes bytes to it. 0 when the file holds
// them all; otherwise the errno of the first failure (EIO when the file on
// the disk is not as long as what was written). A file not written whole is
// left as it is: the caller removes it.
int write(const QString &path, const QByteArray &bytes);

} // namespace WholeFile
