#include "CPrintCountsProcesser.h"

CPrintCountsProcesser::CPrintCountsProcesser(QObject *parent) : QThread(parent) {}

CPrintCountsProcesser::~CPrintCountsProcesser()
{
    requestInterruption();
    quit();
    wait();
}

void CPrintCountsProcesser::run() {}
