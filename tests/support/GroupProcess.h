#pragma once

#include <QProcess>
#include <QString>

// A child program started in a process group of its own, and that group
// killed whole and waited for when the object ends: a program that starts
// others behind a launcher (LibreOffice's soffice starts soffice.bin and
// goes on) leaves none of them running after the test, whether the test
// passed, failed or gave the program up.
class GroupProcess : public QProcess
{
public:
    explicit GroupProcess(QObject *parent = nullptr);
    ~GroupProcess() override;

    // Kills every process of the group (SIGKILL) and waits for the child.
    void killGroup();

protected:
    void setupChildProcess() override;

private:
    qint64 m_group = 0;
};

// LibreOffice's option that puts its profile in `folder`: the folder as a file
// URL with every character a URL may not hold escaped (a space, Chinese).
QString officeProfileOption(const QString &folder);
