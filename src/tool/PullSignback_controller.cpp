#include "PullSignback_controller.h"

PullSignback_controller::PullSignback_controller(DatabaseOperator *database, QObject *parent)
    : QObject(parent), m_database(database)
{
    m_started = true;
    emit start();
}

PullSignback_controller::~PullSignback_controller()
{
    emit stop();
}
