#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Replaces a file the clerk keeps (an export, a saved workbook) only by a
// whole new one. The new file is made under a temporary name in the target's
// folder (a hidden name ending in the target's own extension, so that a
// writer going by the name makes the right kind), written with every write
// checked, synced to the disk and checked (its size, and what the caller can
// tell cheaply of its content); only then it is renamed over the target in
// one step, keeping the old file's permissions. On any failure the temporary
// file goes and the target stays as it was, byte for byte; a target that did
// not exist is not made.
//
// A failure for want of room is told apart (diskFull()): the write failed with
// ENOSPC or EDQUOT, or the disk holding the folder has no room left
// (DiskSpace::isFull) when the writer cannot say why it failed.
class WholeFileWrite
{
public:
    // Makes the new file at temporaryPath, where an empty file is already;
    // false (with a reason in *error when there is one) when it cannot.
    using Make = std::function<bool(const QString &temporaryPath, QString *error)>;
    // Whether the file made at temporaryPath is what it should be.
    using Check = std::function<bool(const QString &temporaryPath)>;

    explicit WholeFileWrite(const QString &path);

    // The file made by make (and passing check, when given) takes the
    // target's place.
    bool replace(const Make &make, const Check &check = {});
    // The file holding exactly bytes takes the target's place.
    bool replace(const QByteArray &bytes, const Check &check = {});

    // After a false result: whether the disk had no room for the new file,
    // and the reason.
    bool diskFull() const { return m_diskFull; }
    QString errorString() const { return m_error; }

    // Writes bytes at path (an existing file is cut to nothing first), every
    // write checked and the file synced; false with errno's reason in *error
    // and the errno in *errorNumber when it does not all reach the disk.
    static bool writeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                          int *errorNumber = nullptr);

    // The temporary name the new file is made under (the random part is
    // "XXXXXX" here): a hidden name in the target's folder that ends in the
    // target's extension.
    static QString temporaryTemplate(const QString &path);

private:
    bool fail(const QString &temporaryPath, const QString &error, int errorNumber = 0);

    QString m_path;
    QString m_error;
    bool m_diskFull = false;
};
