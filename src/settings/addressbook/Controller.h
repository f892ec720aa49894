#pragma once

#include <QObject>

class DatabaseOperator;

// Owner of the address-book synchronisation of a session: the application
// manager creates it after each login, starts it, and deletes it when the
// session ends.
class Controller : public QObject
{
    Q_OBJECT

public:
    explicit Controller(QObject *parent = nullptr);
    ~Controller() override;

    // Starts the synchronisation with the session's database. The
    // synchronisation thread and its worker join with the address-book
    // area; until then this records the start and announces it.
    void startWork(DatabaseOperator *database);
    bool isStarted() const { return m_started; }

signals:
    void start();
    void stop();

private:
    DatabaseOperator *m_database = nullptr;
    bool m_started = false;
};
