// The receiver picker over an address book of 50,000 receivers on a real
// encrypted user file: opening it, an all-fields search, a page change, a
// check click and check-all, each against the same statements run bare (bound,
// rows read) in the same run. Best of several rounds; prints the ratios.
#include "../support/BenchDatabase.h"
#include "common/widgets/PageJumper.h"
#include "database/DatabaseOperator.h"
#include "widgets/pickers/SelectRecDialog.h"
#include "widgets/pickers/receiver_table_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

// Seeds the address book, then measures five picker actions one after another, each followed by
// the equivalent SQL on the same connection. best() does the timing for both sides, bare() and
// bareUpdate() run the statements, and a shared flag records whether one of them failed. After the
// opening test a single picker serves the other four, so their order matters: the page change
// leaves it on the page that the click and check-all statements read. Results are collected as
// lines and printed at the end, provided the flag is still clear.
constexpr int kReceivers = 50000;
constexpr int kRounds = 7;
// In the seeded addresses this text occurs where the house number begins with 77: 77 itself, 770
// to 779 and 7700 to 7799, which makes 111 addresses.
const QString kKeyword = QStringLiteral("路77");
constexpr int kPage = 1200; // offset 24,000

const QString kPageColumns = QStringLiteral(
    "is_select, seq_id, addresser_name,compant,mobile,street_info,country_name,email,post_code,"
    "remark,serial_code,id_type,id_number");
// Holds eleven placeholders. The loop in main that fills searchValues has to produce the same
// number of values, so a field added here needs a change there.
const QString kAllFields = QStringLiteral(
    "pinyin like ? escape '\\' or addresser_name like ? escape '\\' or phone like ? escape '\\' or "
    "compant like ? escape '\\' or street_info like ? escape '\\' or email like ? escape '\\' or "
    "post_code like ? escape '\\' or country_name like ? escape '\\' or remark like ? escape '\\' "
    "or serial_code like ? escape '\\' or id_number like ? escape '\\'");

// The remainders make some values repeat and others unique. For i = 1234 the company ends in 70,
// the street is 科技园234路1234号 and the mobile number is 13800001234.
bool seed(DatabaseOperator &db)
{
    return DatabaseOperator::inTransaction(db.userDatabase(), [&] {
        for (int i = 0; i < kReceivers; ++i) {
            sAddressInfo info;
            info.addresser_name = QStringLiteral("收件人%1").arg(i);
            info.mobile = QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'));
            info.phone = QStringLiteral("0755-%1").arg(i);
            info.compant = QStringLiteral("凌途科技%1").arg(i % 97);
            info.address = QStringLiteral("深圳市南山区科技园%1路%2号").arg(i % 500).arg(i);
            info.email = QStringLiteral("r%1@example.com").arg(i);
            info.post_code = QStringLiteral("518000");
            info.remark = QStringLiteral("备注");
            if (!db.insertAddress(info, true))
                return false;
        }
        return true;
    });
}

// A bare statement that failed, or read no row: the times of the bare
// statements then measure nothing, and the program fails.
bool g_bareFailed = false;

// Runs a statement with its values and reads every row, as a bare caller
// would; the number of rows read.
int bareRows(const QSqlDatabase &conn, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(conn);
    query.setForwardOnly(true);
    // -1 stands for a statement that could not be prepared or run, 0 for one that gave no rows;
    // bare() treats both as failures.
    if (!query.prepare(sql))
        return -1;
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return -1;
    int rows = 0;
    while (query.next()) {
        // The values are dropped, but asking for them makes the driver fetch each column, which
        // belongs to the cost of a caller that uses the rows.
        for (int i = 0; i < query.record().count(); ++i)
            query.value(i);
        ++rows;
    }
    return rows;
}

// Adds the check to bareRows. A count(*) gives one row even when it counts nothing, so for the
// counts this catches errors alone, while a page select also fails here when its page is empty.
int bare(const QSqlDatabase &conn, const QString &sql, const QVariantList &values)
{
    const int rows = bareRows(conn, sql, values);
    g_bareFailed = g_bareFailed || rows <= 0;
    return rows;
}

// Runs one update in its own transaction. An update that matches no row still succeeds, so the
// flag tells of SQL errors and not of missing rows.
bool bareUpdate(const QSqlDatabase &conn, const QString &sql, const QVariantList &values)
{
    const bool done = DatabaseOperator::inTransaction(conn, [&] {
        QSqlQuery query(conn);
        if (!query.prepare(sql))
            return false;
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec();
    });
    g_bareFailed = g_bareFailed || !done;
    return done;
}

// Returns the shortest time in milliseconds. The round number is handed to the work so that it can
// alternate between two states and does not repeat a change already made.
double best(const std::function<void(int)> &work)
{
    double result = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work(round);
        result = std::min(result, timer.nsecsElapsed() / 1e6);
    }
    return result;
}

// The parentheses around the search are needed because "and" binds tighter than "or"; without them
// the enabled and type conditions would apply to the last field alone. With a search, the eleven
// keyword values are bound first, then limit and offset.
QString pageSql(bool search)
{
    return QStringLiteral("select %1 from user_address where %2is_enable = 1 and address_type = 1 "
                          "limit ? offset ?;")
        .arg(kPageColumns,
             search ? QStringLiteral("(") + kAllFields + QStringLiteral(") and ") : QString());
}

// Has the same conditions as pageSql but no limit, so it takes the keyword values alone, or
// nothing without a search.
QString countSql(bool search)
{
    return QStringLiteral(
               "select count(*) from user_address where %1is_enable = 1 and address_type = 1;")
        .arg(search ? QStringLiteral("(") + kAllFields + QStringLiteral(") and ") : QString());
}

// Ignores the search: it counts the ticked receivers of the whole book.
const QString kSelectedSql = QStringLiteral(
    "select count(*) from user_address where is_enable = 1 and address_type = 1 and is_select = 1;");

} // namespace

int main(int argc, char *argv[])
{
    // Has to come before QApplication, which chooses its platform plugin while it is constructed.
    // A value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    BenchUserFile bench;
    if (!bench.open(out))
        return 1;
    DatabaseOperator &db = bench.db();
    if (!seed(db)) {
        out << "cannot fill the address book\n";
        return 1;
    }
    const QSqlDatabase conn = db.userDatabase();
    QVariantList searchValues;
    for (int i = 0; i < 11; ++i)
        searchValues << QStringLiteral("%") + kKeyword + QStringLiteral("%");
    const QVariantList firstPage{20, 0};

    // One printed row, both times in milliseconds. The name points at a string literal, so nothing
    // has to own it.
    struct Line
    {
        const char *name;
        double picker;
        double bare;
    };
    QList<Line> lines;

    // Opening: first page, page count, selected count.
    const double openPicker = best([&](int) { SelectRecDialog picker(0, nullptr, &db); });
    const double openBare = best([&](int) {
        bare(conn, pageSql(false), firstPage);
        bare(conn, countSql(false), {});
        bare(conn, kSelectedSql, {});
    });
    lines << Line{"open", openPicker, openBare};

    // Used for all the remaining measurements; its search text, page and ticks carry over from one
    // to the next.
    SelectRecDialog picker(0, nullptr, &db);
    // All-fields search: count and first page.
    const double searchPicker = best([&](int) {
        // The slot is called directly, so the figure holds the search without the handling of a
        // mouse click.
        picker.keywordEdit()->setText(kKeyword);
        picker.slot_searchClicked();
    });
    QVariantList searchPage = searchValues;
    // Appended last, to match the order of the placeholders in pageSql(true).
    searchPage << 20 << 0;
    const double searchBare = best([&](int) {
        bare(conn, countSql(true), searchValues);
        bare(conn, pageSql(true), searchPage);
    });
    lines << Line{"all-fields search", searchPicker, searchBare};
    // Read while the search is still in force, since the next step clears it and the pager then
    // covers the whole book.
    const int matchPages = int(picker.pager()->totalPages());

    // Page change far into the book (no search).
    picker.keywordEdit()->clear();
    // Reloads without a keyword; the matches would not reach as far as page 1200.
    picker.slot_searchClicked();
    // Alternates between pages 1200 and 1201, so no round asks for the page already shown. Seven
    // rounds end on 1200, the page used by the statements further down; an even kRounds would end
    // on 1201.
    const double pagePicker =
        best([&](int round) { picker.slot_jumpPageClicked(kPage + round % 2); });
    const double pageBare = best([&](int round) {
        bare(conn, pageSql(false), {20, (kPage + round % 2) * 20});
    });
    lines << Line{"page change (page 1200)", pagePicker, pageBare};

    // Check click: toggle, reload the page, count the ticks.
    const QModelIndex cell = picker.model()->index(3, 0);
    const double clickPicker = best([&](int) { picker.slot_checkBoxClicked(cell); });
    // Column 1 is seq_id, so the bare update changes the same receiver that the picker clicked.
    const int seqId = picker.model()->index(3, 1).data().toInt();
    const double clickBare = best([&](int round) {
        bareUpdate(conn, QStringLiteral("update user_address set is_select = ? where seq_id = ?"),
                   {round % 2, seqId});
        bare(conn, pageSql(false), {20, kPage * 20});
        bare(conn, kSelectedSql, {});
    });
    lines << Line{"check click", clickPicker, clickBare};

    // Check-all over every receiver, alternately on and off.
    const double allPicker =
        best([&](int round) { picker.slot_headerCheckStatusClicked(round % 2 == 0); });
    // Rounds 0, 2, 4 and 6 tick, the others clear, in the same order as the picker's rounds.
    const double allBare = best([&](int round) {
        bareUpdate(conn,
                   QStringLiteral("update user_address set is_select = ? where is_enable = 1 and "
                                  "address_type = 1"),
                   {round % 2 == 0 ? 1 : 0});
        bare(conn, pageSql(false), {20, kPage * 20});
        bare(conn, kSelectedSql, {});
    });
    lines << Line{"check-all (50,000 rows)", allPicker, allBare};
    // The flag is sticky, so one look after the last measurement covers them all, before any ratio
    // is printed.
    if (g_bareFailed) {
        out << "a bare statement failed or read no row\n";
        return 1;
    }

    out << QStringLiteral(
               "receiver picker over %1 receivers, best of %2 rounds (search \"%3\": %4 pages of matches)\n")
               .arg(kReceivers)
               .arg(kRounds)
               .arg(kKeyword)
               .arg(matchPages);
    for (const Line &line : qAsConst(lines)) {
        // The negative width aligns the name to the left in 26 columns.
        out << QStringLiteral("%1: picker %2 ms, bare statements %3 ms, ratio %4\n")
                   .arg(QString::fromLatin1(line.name), -26)
                   .arg(line.picker, 0, 'f', 2)
                   .arg(line.bare, 0, 'f', 2)
                   .arg(line.picker / line.bare, 0, 'f', 2);
    }
    return 0;
}
