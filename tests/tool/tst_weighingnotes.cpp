// The notes the weighing tool keeps beside its records (operation_msg), under
// the built English catalogue: each is made in Chinese, as it is stored and
// exported, and read in English, with the differences it names (a business
// type by its English name, the volumetric flag, an empty value); a note an
// earlier version stored in English, the gateway's own reason and details
// that are not the tool's read as they stand.

#include "CatalogueScope.h"
#include "TestSupport.h"

#include "tool/WeighingNotes.h"

#include <QTest>

namespace {

// A gateway record's 22 values with the fields the notes compare.
QStringList values(const QString &child, const QString &card, const QString &light,
                   const QString &lightWeight, const QString &type)
{
    // Positions count from 0 and follow the 22 values of a stored record. Only the five parameters
    // can differ between two records made here; the outlet, employee, count, weight and sizes are
    // fixed, so no difference note may name them.
    QStringList v;
    // All 22 entries are laid down first because v[i] may only be used on an entry that exists.
    // Those not set below stay empty.
    for (int i = 0; i < 22; ++i)
        v << QString();
    v[4] = child;
    v[6] = card;
    v[7] = QStringLiteral("755A");
    v[8] = QStringLiteral("01234567");
    v[10] = QStringLiteral("1");
    v[11] = QStringLiteral("2.5");
    v[12] = light;
    v[13] = lightWeight;
    for (int i = 14; i <= 17; ++i)
        v[i] = QStringLiteral("0.00");
    v[20] = type;
    return v;
}

} // namespace

class TestWeighingNotes : public QObject
{
    Q_OBJECT

private slots:
    void madeInChineseReadInEnglish_data();
    void madeInChineseReadInEnglish();
};

// A row with note 0 to 7 has the tool make the text and leaves "given" empty; a row with -1 feeds
// in its own text, so there "given" and "stored" are the same. "stored" is the form kept, "shown"
// the form read in English.
void TestWeighingNotes::madeInChineseReadInEnglish_data()
{
    QTest::addColumn<int>("note"); // 0..5 the fixed notes, 6 kept edit, 7 overtaken, -1 given
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("on its way") << 0 << QString() << "正在提交" << "Submitting";
    QTest::newRow("asking") << 1 << QString() << "未收到服务器答复，正在向服务器查询"
                            << "No answer from the server: asking the server";
    QTest::newRow("unknown") << 2 << QString() << "提交结果未知，请稍后查询，勿重复提交"
                             << "Outcome unknown: query it later, and do not submit it again";
    QTest::newRow("not held")
        << 3 << QString() << "服务器没有收到此称重，可重新提交"
        << "The server did not receive this weighing: it may be submitted again";
    QTest::newRow("stored to go later")
        << 4 << QString() << "修改已保存，尚未提交" << "Edit saved, not submitted yet";
    QTest::newRow("refused without a reason")
        << 5 << QString() << "服务器数据异常。" << "Invalid data from the server.";
    // The details carry the gateway's values, not the edited ones: no child number and no light
    // weight are written as 空, and the flag "0" as 否. In English these become "empty" and "No".
    QTest::newRow("kept edit")
        << 6 << QString()
        << "服务器收到的是修改前的数据（子单号：空，月结卡号：7551234567，轻抛称重：否，"
           "轻抛重量：空，业务类型：标准快递），修改后的数据没有发送，请提交以更正"
        << "The server holds the data from before the edit (Child waybill no.: empty, Monthly "
           "account no.: 7551234567, Volumetric weighing: No, Volumetric weight: empty, Service "
           "type: Standard Express); the edited data was not sent. Submit it to correct the "
           "record";
    // Has the same details as the row above, so only the sentence around them tells the two notes
    // apart when they are read back.
    QTest::newRow("overtaken by an earlier request")
        << 7 << QString()
        << "较早的一次提交后到达服务器，服务器现在保存的是较早的数据（子单号：空，月结卡号："
           "7551234567，轻抛称重：否，轻抛重量：空，业务类型：标准快递），请提交以更正"
        << "An earlier submission reached the server later, and the server now holds the "
           "earlier data (Child waybill no.: empty, Monthly account no.: 7551234567, Volumetric "
           "weighing: No, Volumetric weight: empty, Service type: Standard Express). Submit to "
           "correct the record";
    // The type's entry in the name table is the Chinese name itself, so it stays Chinese while the
    // label and the sentence around it are translated.
    QTest::newRow("kept edit of a type without English name")
        << -1 << "服务器收到的是修改前的数据（业务类型：高铁急送），修改后的数据没有发送，请提交以更正"
        << "服务器收到的是修改前的数据（业务类型：高铁急送），修改后的数据没有发送，请提交以更正"
        << "The server holds the data from before the edit (Service type: 高铁急送); the edited "
           "data was not sent. Submit it to correct the record";
    // Text in the brackets that does not split into a known label and value is kept whole. The
    // sentence around it is still recognised and translated.
    QTest::newRow("details that are no fields")
        << -1 << "服务器收到的是修改前的数据（别的内容），修改后的数据没有发送，请提交以更正"
        << "服务器收到的是修改前的数据（别的内容），修改后的数据没有发送，请提交以更正"
        << "The server holds the data from before the edit (别的内容); the edited data was not "
           "sent. Submit it to correct the record";
    QTest::newRow("stored in English by an earlier version")
        << -1 << "Outcome unknown: query it later, and do not submit it again"
        << "Outcome unknown: query it later, and do not submit it again"
        << "Outcome unknown: query it later, and do not submit it again";
    // Matches none of the tool's own notes, so it must come through unchanged even under the
    // English catalogue.
    QTest::newRow("the gateway's reason")
        << -1 << "重量超出上限500kg" << "重量超出上限500kg" << "重量超出上限500kg";
}

// Makes or takes the note, compares it with the stored form, then reads it back through shown().
// Both directions run in one pass, so a wording changed on the making side alone is caught here.
void TestWeighingNotes::madeInChineseReadInEnglish()
{
    QFETCH(int, note);
    QFETCH(QString, given);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // In force before any note is made: the Chinese expected in "stored" thus shows that making a
    // note does not follow the language of the program.
    const CatalogueScope english(2);
    QVERIFY(english.isValid());
    const QStringList gateway = values(QString(), QStringLiteral("7551234567"), "0", QString(),
                                       QStringLiteral("标准快递"));
    // Differs from the gateway's record in all five compared fields, so the details must list each
    // of them.
    const QStringList mine = values(QStringLiteral("KX0000000002"), QStringLiteral("7559876543"),
                                    "1", QStringLiteral("1.5"), QStringLiteral("次日达"));
    // The first record's values are the ones named. With true the text comes in Chinese, for
    // storing; the call at the end passes false and the type names and gets the English wording.
    const QString details = WeighingNotes::differences(gateway, mine, true);
    // Stays as it is for -1; the other cases replace it.
    QString made = given;
    switch (note) {
    case 0: made = WeighingNotes::submitting(); break;
    case 1: made = WeighingNotes::asking(); break;
    case 2: made = WeighingNotes::pending(); break;
    case 3: made = WeighingNotes::notHeld(); break;
    case 4: made = WeighingNotes::unsent(); break;
    case 5: made = WeighingNotes::refusedWithoutReason(); break;
    case 6: made = WeighingNotes::keptEdit(details); break;
    case 7: made = WeighingNotes::overtaken(details); break;
    default: break;
    }
    QCOMPARE(made, stored);
    // shown() needs this table because type names are data and not part of the catalogue: 标准快递
    // becomes Standard Express only through it.
    const QHash<QString, QString> typeNames{
        {QStringLiteral("标准快递"), QStringLiteral("Standard Express")},
        {QStringLiteral("次日达"), QStringLiteral("Next Day")},
        {QStringLiteral("高铁急送"), QStringLiteral("高铁急送")}};
    QCOMPARE(WeighingNotes::shown(made, typeNames), shown);
    // What the box tells of the same differences reads as the list does.
    if (note == 6)
        QCOMPARE(WeighingNotes::differences(gateway, mine, false, typeNames),
                 QStringLiteral("Child waybill no.: empty, Monthly account no.: 7551234567, "
                                "Volumetric weighing: No, Volumetric weight: empty, Service type: "
                                "Standard Express"));
}

NQP_TEST_MAIN(TestWeighingNotes)
#include "tst_weighingnotes.moc"
