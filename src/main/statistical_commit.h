#pragma once

#include <QObject>

// Owner of the upload of the stored daily usage counters. The application
// manager creates it once after the first login and starts its thread; it
// lives until the process ends.
class statistical_commit : public QObject
{
    Q_OBJECT

public:
    explicit statistical_commit(QObject *parent = nullptr);

    // Starts the upload once; later calls do nothing. The upload thread and
    // its worker join with the statistics area; until then this records the
    // start and announces it.
    void startThread();
    bool isStarted() const { return m_started; }

signals:
    void start();

private:
    bool m_started = false;
};
