// The Qt headers that test files include most, precompiled once for all of
// them (see nqp_use_test_pch in NqpTargets.cmake).
#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtNetwork/QtNetwork>
#include <QtSql/QtSql>
#include <QtTest/QtTest>
#include <QtWidgets/QtWidgets>
