#pragma once

#include <QObject>

class DatabaseOperator;

// Owner of the background puller of sign-back pictures, created after a login
// when the account has the sign-back feature and deleted with the session.
class PullSignback_controller : public QObject
{
    Q_OBJECT

public:
    // Starts pulling. The puller's thread and worker join with the toolbox
    // area; until then the controller only announces start and stop.
    explicit PullSignback_controller(DatabaseOperator *database, QObject *parent = nullptr);
    ~PullSignback_controller() override;

    bool isStarted() const { return m_started; }

signals:
    void start();
    void stop();

private:
    DatabaseOperator *m_database = nullptr;
    bool m_started = false;
};
