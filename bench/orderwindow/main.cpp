// Opening a new-order window: construction plus loadDefaultSettings with
// realistic reference data (200 business types, 50 cards, 250 countries, 150
// currencies, 100 sign-back pictures, a stored template and a default
// sender), against a window holding the same number of plain combo boxes
// filled with the same number of items, in the same run, on a real encrypted
// user file. Run with QT_QPA_PLATFORM=offscreen on a machine without a
// display.
#include "../support/BenchDatabase.h"

#include "common/GlobalData.h"
#include "common/PayMethods.h"
#include "database/DatabaseOperator.h"
#include "print/orderform/createOrderWidget.h"
#include "widgets/receiver/ReceiverAbstractWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>

namespace {

// Fills a user database and the process-wide tables once, then times two things in each round: a
// createOrderWidget built and loaded with its defaults, and a plain widget with matching combo
// boxes. The first half feeds the second, because the combo sizes read from the finished window
// decide how many combos and items the plain one gets. Seeding and the two static database
// pointers have to be in place before the first window is built. The lowest time of either half is
// kept, so the printed ratio may pair times from two different rounds.
constexpr int kRounds = 7;

// Runs the inserts in one transaction on the user database. The first failing insert leaves the
// lambda with false, and main then stops before it measures anything.
bool seed(DatabaseOperator &db)
{
    return DatabaseOperator::inTransaction(db.userDatabase(), [&] {
        for (int i = 1; i <= 200; ++i) {
            const QString name = QStringLiteral("业务类型%1").arg(i);
            // Types 151 to 200 get "1", so 50 of the 200 carry the flag.
            const QString flag = i > 150 ? QStringLiteral("1") : QStringLiteral("0");
            if (!db.insertBusinessType({i, name, name, QString(), QString(), QString(),
                                        QStringLiteral("1"), QStringLiteral("1"), flag, name,
                                        QString::number(i), QString(), QStringLiteral("0"),
                                        QStringLiteral("0")}))
                return false;
        }
        for (int i = 0; i < 50; ++i) {
            // Five digits, padded with zeros: card 7 becomes 7550000007, so the numbers stay
            // unique and equally long.
            const QString card = QStringLiteral("75500%1").arg(i, 5, 10, QLatin1Char('0'));
            // The card number also serves as its sequence id. Card 0 alone is marked as the
            // default.
            if (!db.exec(QStringLiteral("insert into cards_settings (monthly_seq_id, "
                                        "monthly_card_no, monthly_card_status, "
                                        "card_company_name, is_default) values (?, ?, 1, ?, ?)"),
                         {card, card, QStringLiteral("凌途科技"), i == 0 ? 1 : 0}))
                return false;
        }
        sAddressInfo sender;
        sender.addresser_name = QStringLiteral("默认寄件人");
        sender.phone = QStringLiteral("13900000000");
        sender.address = QStringLiteral("广东省深圳市南山区科苑路2号");
        sender.street_info = sender.address;
        sender.is_default = true;
        if (!db.insertAddress(sender, false))
            return false;
        // Plain, Hmt_ and Overseas_ keys stand side by side in one object. A goods entry has six
        // comma-separated fields, and ## parts one entry from the next, so "goods" holds two
        // entries and "Overseas_goods" one.
        const QJsonObject templ{{"receiverName", "模板收件人"},
                                {"goods", "文件,,,1,,##衣服,,,2,,"},
                                {"count", "1"},
                                {"payMothed", "1"},
                                {"Hmt_receiverName", "Hmt收件人"},
                                {"Overseas_goods", "shirt,,,1,12.5,pcs"}};
        return db.insertDefaultSettings(db.userName(), QJsonDocument(templ).toJson());
    });
}

void seedGlobals()
{
    GlobalData *global = GlobalData::instance();
    global->setFeature(GlobalData::Feature_HmtOverseas, true);
    global->setFeature(GlobalData::Feature_SignBack, true);
    QMap<QString, QString> countries{{QStringLiteral("中国"), QStringLiteral("CN")},
                                     {QStringLiteral("中国香港"), QStringLiteral("HK")},
                                     {QStringLiteral("中国澳门"), QStringLiteral("MO")},
                                     {QStringLiteral("中国台湾"), QStringLiteral("TW")},
                                     {QStringLiteral("美国"), QStringLiteral("US")},
                                     {QStringLiteral("日本"), QStringLiteral("JP")}};
    // Bounded by the map's size and not by i, so the total is exactly 250 whatever the fixed list
    // holds: six fixed names plus i from 0 to 243. The code is two letters, for example i = 27
    // gives BB, and the last one, 243, gives JJ.
    for (int i = 0; countries.size() < 250; ++i)
        countries.insert(QStringLiteral("国家%1").arg(i),
                         QStringLiteral("%1%2").arg(QChar('A' + i / 26)).arg(QChar('A' + i % 26)));
    global->countries = countries;
    QMap<QString, QString> currencies{{QStringLiteral("人民币"), QStringLiteral("CNY")},
                                      {QStringLiteral("美元"), QStringLiteral("USD")}};
    // Two fixed entries plus i from 0 to 147. The width of 2 is a minimum, so 5 gives C05 and 147
    // gives C147.
    for (int i = 0; currencies.size() < 150; ++i)
        currencies.insert(QStringLiteral("货币%1").arg(i),
                          QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')));
    global->currencies = currencies;
    QMap<QString, QString> pictures;
    for (int i = 0; i < 100; ++i)
        pictures.insert(QStringLiteral("signback/sample%1.png").arg(i, 3, 10, QLatin1Char('0')),
                        QStringLiteral("样例%1").arg(i));
    global->setSignBackImages(pictures);
    // This map lives outside GlobalData and has to be filled on its own.
    payMethodNames = {{1, QStringLiteral("寄付月结")},
                      {2, QStringLiteral("寄付现结")},
                      {3, QStringLiteral("到付现结")},
                      {4, QStringLiteral("第三方月结")}};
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
        out << "cannot seed the user file\n";
        return 1;
    }
    seedGlobals();
    // Both classes take the database through a static setter, since the constructor call below
    // passes none. The object belongs to bench, which outlives the windows deleted in the loop.
    createOrderWidget::setDatabase(&db);
    ReceiverAbstractWidget::setDefaultDatabase(&db);

    // Far above any real time in seconds, so the first round replaces it.
    double windowBest = 1e9;
    double bareBest = 1e9;
    int comboCount = 0;
    int itemCount = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        auto *window = new createOrderWidget(0);
        window->loadDefaultSettings();
        windowBest = std::min(windowBest, timer.nsecsElapsed() / 1e9);
        // Looked at after the clock was read, so it costs no measured time. A window without a
        // receiver panel ends the program instead of giving a figure for half a window.
        if (window->tabPanels(0).receiver == nullptr)
            return 1;
        // findChildren searches all depths, so combos inside nested panels count too. The sizes
        // are taken after the defaults are loaded and before the window goes.
        QList<int> sizes;
        for (QComboBox *combo : window->findChildren<QComboBox *>())
            sizes << combo->count();
        delete window;

        timer.restart();
        auto *bare = new QWidget;
        bare->setFixedSize(900, 730);
        int items = 0;
        for (int size : qAsConst(sizes)) {
            auto *combo = new QComboBox(bare);
            // Items are added one at a time with a formatted text and a user value, so the plain
            // side pays for the strings as well.
            for (int i = 0; i < size; ++i)
                combo->addItem(QStringLiteral("项目%1").arg(i), i);
            items += size;
        }
        // Read before the delete, as for the window, so neither figure includes destruction.
        bareBest = std::min(bareBest, timer.nsecsElapsed() / 1e9);
        delete bare;
        // Overwritten in each round; the printed counts are those of the last one.
        comboCount = sizes.size();
        itemCount = items;
    }
    out << QStringLiteral("order window + defaults: %1 ms (bare window of %2 combos, %3 items: "
                          "%4 ms)\n")
               .arg(windowBest * 1000, 0, 'f', 1)
               .arg(comboCount)
               .arg(itemCount)
               .arg(bareBest * 1000, 0, 'f', 1);
    // Above 1, the window costs more than its combo boxes alone.
    out << QStringLiteral("ratio window/bare: %1\n").arg(windowBest / bareBest, 0, 'f', 2);
    return 0;
}
