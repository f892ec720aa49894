#pragma once

// Helpers of the monitoring actions' tests: rows of the sandbox's waybills in
// logistics_monitor, ticks, and reading what the sandbox was sent.

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QWidget>

#include "MonitorFixture.h"
#include "database/DatabaseOperator.h"
#include "database/MonitorRecord.h"

namespace ActionsSupport {

inline QString basePath(const QString &path)
{
    return QStringLiteral("/kx_nqp_transportation/tlWaybillBarRecord") + path;
}

inline QJsonObject bodyOf(const SandboxRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Sandbox waybill i as the monitoring query stores it (pay method and status
// given, the parties as the sandbox has them).
inline MonitorRecord sandboxRow(int i, int payMethod, const QString &status)
{
    static const char *const people[] = {"陈一鸣", "林晓雯", "周子航", "吴佳怡",
                                         "郑浩然", "王思远", "何静"};
    static const char *const cities[] = {"深圳市", "广州市", "上海市", "北京市",
                                         "杭州市", "成都市", "武汉市"};
    MonitorRecord r;
    r.waybillNo = MonitorFixture::sandboxNumber(i);
    r.inputTime = QStringLiteral("2026-12-12 10:00:00");
    r.opCode = status;
    r.barOptCode = QStringLiteral("30");
    r.distName = QString::fromUtf8(cities[i % 7]);
    r.deContact = QString::fromUtf8(people[i % 7]);
    r.deTel = QStringLiteral("13912345678");
    r.deAddress = QStringLiteral("广东省深圳市南山区科技园南路%1号").arg(1 + i % 200);
    r.reContact = QString::fromUtf8(people[(i + 3) % 7]);
    r.reTel = QStringLiteral("13800001111");
    r.reAddress =
        QStringLiteral("%1示范路%2号").arg(QString::fromUtf8(cities[i % 7])).arg(10 + i % 90);
    r.expressType = QStringLiteral("1");
    r.itemName = QStringLiteral("服装");
    r.payMethod = QString::number(payMethod);
    return r;
}

inline bool tick(DatabaseOperator *db, const QString &number)
{
    return db->exec(
        QStringLiteral("update logistics_monitor set select_status = 1 where waybill_no = ?"),
        {number});
}

// The visible top-level widget of type T, if any.
template <typename T>
T *visibleTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w))
            if (t->isVisible())
                return t;
    return nullptr;
}

template <typename T>
int countTopLevel()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<T *>(w))
            ++n;
    return n;
}

// The cells of a workbook's first sheet as texts, read by Python's own
// readers (openpyxl for .xlsx, xlrd for .xls); empty when it cannot be read.
inline QList<QStringList> readWorkbook(const QString &path)
{
    const QString script = QStringLiteral(
        "import sys, json\n"
        "p = sys.argv[1]\n"
        "def text(v):\n"
        "    if v is None: return ''\n"
        "    if isinstance(v, float) and v.is_integer(): return str(int(v))\n"
        "    return str(v)\n"
        "if p.endswith('.xlsx'):\n"
        "    import openpyxl\n"
        "    ws = openpyxl.load_workbook(p, read_only=True).worksheets[0]\n"
        "    rows = [[text(c) for c in r] for r in ws.iter_rows(values_only=True)]\n"
        "else:\n"
        "    import xlrd\n"
        "    sh = xlrd.open_workbook(p).sheet_by_index(0)\n"
        "    rows = [[text(sh.cell_value(r, c)) for c in range(sh.ncols)] for r in range(sh.nrows)]\n"
        "print(json.dumps(rows))\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

} // namespace ActionsSupport
