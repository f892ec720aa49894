/*
 * Keeps one template for the whole test case and swaps the output folder around each test
 * function; out(), outputFolder() and templateCopy() need newOutputFolder() to have run.
 */
#include "XlsTestFolders.h"

#include "../XlsPeers.h"

#include <QFile>
#include <QTest>

void XlsTestFolders::makeTemplate()
{
    QVERIFY(m_made.isValid());
    XlsPeers::runPeer({QStringLiteral("template"), templatePath()});
    QVERIFY2(QFile::exists(templatePath()), "xlwt made no template");
}

void XlsTestFolders::newOutputFolder()
{
    m_out.reset(new QTemporaryDir);
    QVERIFY(m_out->isValid());
}

void XlsTestFolders::dropOutputFolder()
{
    m_out.reset();
}

QString XlsTestFolders::templatePath() const
{
    return m_made.filePath(QStringLiteral("template.xls"));
}

QString XlsTestFolders::outputFolder() const
{
    return m_out->path();
}

QString XlsTestFolders::out(const QString &name) const
{
    return m_out->filePath(name);
}

QString XlsTestFolders::templateCopy(const QString &name) const
{
    const QString path = out(name);
    // QFile::copy() does not overwrite, so an earlier file of that name has to go first.
    QFile::remove(path);
    return QFile::copy(templatePath(), path) ? path : QString();
}
