#pragma once

#include <QFont>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "platform/AppPaths.h"
#include "platform/DialogAnswers.h"

// A fresh application folder for one test case: made in init(), dropped in
// cleanup(). Message boxes and file dialogs are scripted while it lives.
class TestAppDir
{
public:
    TestAppDir();
    ~TestAppDir();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }

    // Writes a file below the folder (folders made as needed); returns its path.
    QString write(const QString &relative, const QByteArray &content) const;

private:
    QTemporaryDir m_dir;
};

// Test data committed beside the test: tests/<dir>/data/<name>, <dir> being
// the folder of the source that holds the test's main (NQP_TEST_MAIN names it).
QString testDataPath(const QString &name);

// Writes appDir/config.json from the shipped resources/config.json (which holds
// the store's keys and the login's app key) with overrides merged section by
// section: each key of an overriding section replaces or adds that key, other
// keys of the section stay. Loads the file into JsonConfig::instance() and
// returns its path ("" when it cannot be written or loaded).
QString writeTestConfig(const QString &appDir, const QJsonObject &overrides = {});

// Reads a whole file; empty when it cannot be read. Not for a database file
// (databaseFileBytes).
QByteArray readAll(const QString &path);

// Up to size bytes from the start of a database file as they lie on the disk,
// read through SQLite's own handle on it (SqlCipherFileHead): a descriptor of
// the test's own, closed again, would drop every lock the process's
// connections hold on the file. Empty when it cannot be read.
QByteArray databaseFileBytes(const QString &path, int size = 64 * 1024 * 1024);

// QTEST_MAIN with the test environment the whole suite relies on: scripted
// dialogs and a UTF-8 local codec.
#ifdef NQP_TEST_LIBRARY_KEY_ROUNDS
#define NQP_TEST_FEW_KEY_ROUNDS false
#else
#define NQP_TEST_FEW_KEY_ROUNDS true
#endif
#define NQP_TEST_MAIN(TestClass)                                                                   \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QApplication app(argc, argv);                                                              \
        nqpPrepareTestEnvironment(__FILE__, NQP_TEST_FEW_KEY_ROUNDS);                              \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

// mainSourceFile: __FILE__ of the source that holds main(), for testDataPath().
// fewKeyRounds: the process's encrypted files derive their keys in few rounds
// (KeyRounds).
void nqpPrepareTestEnvironment(const char *mainSourceFile = nullptr, bool fewKeyRounds = false);

// The client's application font (14 px "Microsoft YaHei", as the start-up
// sets it) while it lives: screenshots show the windows as the client does.
class ClientFontScope
{
public:
    ClientFontScope();
    ~ClientFontScope();

private:
    QFont m_previous;
};

// Captures every message (the client log among them) while it lives; messages
// other than debug ones still reach the previous handler.
class ClientLogCapture
{
public:
    ClientLogCapture();
    ~ClientLogCapture();
    QStringList lines() const;
    bool contains(const QString &text) const;
    int count(const QString &text) const;
    QString all() const { return lines().join(QLatin1Char('\n')); }
};
