// The mainland receiver panel taking 1,000 receivers picked in the address
// book (the multi-select flow: mark the listed ones, pick, read the ticked
// rows, list each one through the panel's own checks, clear the ticks),
// against a bare fill of a plain QTableWidget with the same rows read by the
// same statement, in the same run, on a real encrypted user file. Run with
// QT_QPA_PLATFORM=offscreen on a machine without a display.
#include "../support/BenchDatabase.h"

#include "database/DatabaseOperator.h"
#include "widgets/receiver/receiver_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableWidget>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kReceivers = 1000;
constexpr int kRounds = 5;

bool seed(DatabaseOperator &db)
{
    return DatabaseOperator::inTransaction(db.userDatabase(), [&] {
        for (int i = 0; i < kReceivers; ++i) {
            sAddressInfo info;
            info.addresser_name = QStringLiteral("收件人%1").arg(i);
            info.mobile = QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'));
            info.address = QStringLiteral("广东省深圳市南山区科技园科苑路%1号").arg(i);
            info.street_info = info.address;
            info.compant = QStringLiteral("凌途科技");
            info.address_type = 1;
            if (!db.insertAddress(info, true))
                return false;
        }
        return true;
    });
}

bool tickAll(DatabaseOperator &db)
{
    return db.exec(QStringLiteral("update user_address set is_select = 1 where address_type = 1"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    BenchUserFile bench;
    if (!bench.open(out))
        return 1;
    DatabaseOperator &db = bench.db();
    if (!seed(db)) {
        out << "cannot seed the address book\n";
        return 1;
    }
    ReceiverAbstractWidget::setDefaultDatabase(&db);
    ReceiverAbstractWidget::setPickerRunner([&db](int, QWidget *) { return tickAll(db) ? 1 : 0; });

    double panelBest = 1e9;
    double bareBest = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        receiver_widget panel(0);
        panel.show();
        // The list tab in view, as the bare table is.
        panel.tabWidget->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        panel.slot_receiver_select();
        QCoreApplication::processEvents();
        panelBest = std::min(panelBest, timer.nsecsElapsed() / 1e9);
        if (panel.receiverTable->rowCount() != kReceivers) {
            out << "the panel listed " << panel.receiverTable->rowCount() << " receivers\n";
            return 1;
        }

        QTableWidget table;
        table.setColumnCount(5);
        table.show();
        QCoreApplication::processEvents();
        if (!tickAll(db))
            return 1;
        timer.restart();
        const DatabaseOperator::Rows rows = db.selectedReceivers();
        for (const QList<QVariant> &row : rows) {
            const int r = table.rowCount();
            table.insertRow(r);
            for (int column = 0; column < 4; ++column)
                table.setItem(r, column, new QTableWidgetItem(row.value(column).toString()));
            table.setCellWidget(r, 4, new QLabel(QStringLiteral("删除")));
        }
        if (!db.clearSelectedReceivers()) {
            out << "cannot take the picks off the receivers\n";
            return 1;
        }
        QCoreApplication::processEvents();
        bareBest = std::min(bareBest, timer.nsecsElapsed() / 1e9);
        if (table.rowCount() != kReceivers)
            return 1;
    }
    out << QStringLiteral("panel takes %1 picked receivers: %2 ms (bare table fill %3 ms)\n")
               .arg(kReceivers)
               .arg(panelBest * 1000, 0, 'f', 1)
               .arg(bareBest * 1000, 0, 'f', 1);
    out << QStringLiteral("ratio panel/bare: %1\n").arg(panelBest / bareBest, 0, 'f', 2);
    return 0;
}
