/*
 * Runs outside programs for the tests and reads barcodes by handing images to zbarimg. An image
 * goes from zbarDecode() into a temporary PNG, then through zbarDecodeFile() to run(), which
 * blocks until the program ends or its time is up.
 */
#include "BarcodeTools.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace BarcodeTools {

QString missing(const QString &program)
{
    // Takes a full path or a bare name such as unshare, which is looked up in PATH.
    if (QFileInfo(program).isExecutable() || !QStandardPaths::findExecutable(program).isEmpty())
        return {};
    return QStringLiteral("%1 is not installed").arg(program);
}

QByteArray run(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
        if (error)
            *error = QStringLiteral("%1 did not run: %2").arg(program, process.errorString());
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    // A nonzero exit puts standard error into *error, but the output is still returned; exit code
    // 0 clears *error.
    if (error)
        *error = process.exitCode() == 0 ? QString()
                                         : QString::fromLocal8Bit(process.readAllStandardError());
    return process.readAllStandardOutput();
}

QList<QByteArray> zbarDecodeFile(const QString &path, const QString &symbology)
{
    const QByteArray out =
        run(QStringLiteral("/usr/bin/zbarimg"),
            {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
             QStringLiteral("-S%1.enable").arg(symbology),
             QStringLiteral("-S%1.binary").arg(symbology), path});
    // --raw ends every symbol with a newline; binary data may hold newlines
    // of its own, so the tests decode one symbol per image.
    QList<QByteArray> symbols;
    if (out.isEmpty())
        return symbols;
    // The whole output becomes one entry: two symbols A and B come back as a single array with a
    // newline between them.
    symbols.append(out.endsWith('\n') ? out.left(out.size() - 1) : out);
    return symbols;
}

QList<QByteArray> zbarDecode(const QImage &image, const QString &symbology)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("symbol.png"));
    if (!image.save(path))
        return {};
    // The folder goes when dir leaves scope, so decoding must end before this returns.
    return zbarDecodeFile(path, symbology);
}

} // namespace BarcodeTools
