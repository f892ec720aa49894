#include "Controller.h"

Controller::Controller(QObject *parent) : QObject(parent) {}

Controller::~Controller()
{
    if (m_started)
        emit stop();
}

void Controller::startWork(DatabaseOperator *database)
{
    m_database = database;
    m_started = true;
    emit start();
}
