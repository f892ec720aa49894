#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

TestAppDir::TestAppDir()
{
    AppPaths::setAppDir(m_dir.path());
    DialogAnswers::setScripted(true);
    DialogAnswers::clear();
}

TestAppDir::~TestAppDir()
{
    DialogAnswers::clear();
    AppPaths::reset();
}

QString TestAppDir::write(const QString &relative, const QByteArray &content) const
{
    const QString path = m_dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void nqpPrepareTestEnvironment()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    DialogAnswers::setScripted(true);
}
