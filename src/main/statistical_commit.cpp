#include "statistical_commit.h"

statistical_commit::statistical_commit(QObject *parent) : QObject(parent) {}

void statistical_commit::startThread()
{
    if (m_started)
        return;
    m_started = true;
    emit start();
}
