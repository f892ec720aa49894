// Preprocessed with -dM by nqp_test_moc_macros: every macro the compiler, the
// standard library and the Qt modules of the tests define, for moc to read
// instead of the Qt headers themselves (see nqp_test_moc in NqpTargets.cmake).
#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtNetwork/QtNetwork>
#include <QtSql/QtSql>
#include <QtTest/QtTest>
#include <QtWidgets/QtWidgets>
#include <QtSerialPort/QtSerialPort>
#include <QtMultimedia/QtMultimedia>
#include <QtPrintSupport/QtPrintSupport>
#include <QtConcurrent/QtConcurrent>
#include <QtSvg/QtSvg>
