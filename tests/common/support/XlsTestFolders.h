#pragma once

#include <QScopedPointer>
#include <QString>
#include <QTemporaryDir>

// The folders the binary-workbook writer tests share: a template made once by
// xlwt (through xls_peer.py) for the whole test case, and a fresh output
// folder for each test function. Call makeTemplate() from initTestCase(),
// newOutputFolder() from init() and dropOutputFolder() from cleanup(); each
// records a test failure when its folder or file cannot be made.
class XlsTestFolders
{
public:
    void makeTemplate();
    void newOutputFolder();
    void dropOutputFolder();

    QString templatePath() const;
    QString outputFolder() const;
    // A path in the output folder.
    QString out(const QString &name) const;
    // A fresh copy of the template at out(name); empty when it cannot be made.
    QString templateCopy(const QString &name) const;

private:
    QTemporaryDir m_made;
    QScopedPointer<QTemporaryDir> m_out;
};
