// The package panel on real encrypted files (cards, business types, warm
// zones) against the sandbox gateway over HTTPS, and its rules as tables.

#include "TableTranslator.h"
#include "support/OrderFormFixture.h"

#include "common/GlobalData.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "orderform/PackageRules.h"
#include "orderform/PanelFaultView.h"
#include "orderform/package_widget.h"
#include "platform/DialogAnswers.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleValidator>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kCardA = QStringLiteral("7551234567");     // the gateway recommends 2, 1
const QString kCardB = QStringLiteral("7557654321");     // the gateway recommends 1
const QString kEmptyCard = QStringLiteral("7559990000"); // the gateway recommends none
// Request path of the recommendation query. Faults, request counts and recorded bodies are looked
// up under this path, so other traffic to the gateway does not disturb the counts.
const QString kPath = QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f70");

// Renders each row as text plus item data, so one comparison covers wording, id and order
// together: a row with text 标准快递 and data 1 becomes "标准快递(1)".
QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i) + QLatin1Char('(') + box->itemData(i).toString() + QLatin1Char(')');
    return out;
}

// Lists the customerCode of each recorded request in the order the gateway returns them. A card
// asked twice appears twice, which is how a duplicate request becomes visible.
QStringList cardsAsked(SandboxGateway &gateway)
{
    QStringList out;
    const QList<SandboxRequest> requests = gateway.requests(kPath);
    for (const SandboxRequest &r : requests)
        out << r.jsonBody().value(QStringLiteral("customerCode")).toString();
    return out;
}

// Picks a row by its shown text, as a user would, so the panel's change handlers run. A missing
// text records a failure and leaves this helper before the index is set; the calling test function
// itself carries on.
void selectText(QComboBox *box, const QString &text)
{
    const int row = box->findText(text);
    // findText gives -1 for an unknown text, and setCurrentIndex(-1) would clear the selection, so
    // the row is checked first.
    QVERIFY2(row >= 0, qPrintable(text));
    box->setCurrentIndex(row);
}

} // namespace

// Drives a real package_widget through its child widgets and compares what it shows, saves,
// signals and asks of the gateway. Each test function and each data row gets a new fixture from
// init(); the tests add cards, faults or cached items to it before they build a panel, because a
// panel reads its lists while it is constructed. Pure rules are checked directly through
// PackageRules, without a panel.
class PackagePanelTest : public QObject
{
    Q_OBJECT

private:
    // The panels hold a database pointer taken from this fixture. They are locals of the test
    // functions, so they are gone by the time cleanup() destroys it.
    std::unique_ptr<OrderFormFixture> fx;

    template <typename T>
    T *child(QWidget *panel, const char *name)
    {
        return panel->findChild<T *>(QLatin1String(name));
    }

    // Ordering types 1 标准快递, 2 特快专递, 5 经济快递, 7 冷运到家 (warm zones),
    // 9 同城急送 (refuses 3 and 4), 151 高铁极速达; Hmt and international types.
    void fillTables()
    {
        // The third argument rises from row to row, and the expected lists in the tests follow the
        // same order. Changing it, or adding another ordering type, changes those expected lists.
        QVERIFY(fx->addBusinessType(1, QStringLiteral("标准快递"), 1));
        QVERIFY(fx->addBusinessType(2, QStringLiteral("特快专递"), 2));
        QVERIFY(fx->addBusinessType(5, QStringLiteral("经济快递"), 3));
        QVERIFY(fx->addBusinessType(7, QStringLiteral("冷运到家"), 4));
        // The list "3,4" holds payment method ids: 3 is 到付现结 and 4 is 第三方月结, so 寄付月结 and 寄付现结
        // remain for this type.
        QVERIFY(fx->addBusinessType(9, QStringLiteral("同城急送"), 5, QStringLiteral("3,4")));
        QVERIFY(fx->addBusinessType(151, QStringLiteral("高铁极速达"), 6));
        // Types 30 and 40 differ in the last flag: 30 is the type used on flow 1 and 40 the one
        // used on flow 2. Neither appears in the domestic lists.
        QVERIFY(
            fx->addBusinessType(30, QStringLiteral("港澳标快"), 7, QString(), false, true, true));
        QVERIFY(
            fx->addBusinessType(40, QStringLiteral("国际标快"), 8, QString(), false, true, false));
        // Each entry reads name, zone id, business type id: "冷藏-1-7" is shown for type 7 as 冷藏
        // with the data 1.
        QVERIFY(fx->setWarmZones({QStringLiteral("冷藏-1-7"), QStringLiteral("冷冻-2-7")}));
    }

private slots:
    // Runs before each test function and each data row. When a check fails in here, Qt Test skips
    // the test function that would have followed.
    void init()
    {
        fx.reset(new OrderFormFixture);
        QVERIFY(fx->isValid());
        fillTables();
        // The answers are queued before a panel exists, so a message box opened during
        // construction or by a late reply finds one waiting instead of blocking the run.
        for (int i = 0; i < 10; ++i)
            DialogAnswers::queueMessageBox(0);
    }

    // Runs after each test, also after a failed one, so state that a test changed is put back even
    // when it returned early.
    void cleanup()
    {
        // The language belongs to the process-wide GlobalData. Left at another value, it would
        // change the captions and list texts that the following tests compare.
        GlobalData::instance()->language = 0;
        fx.reset();
    }

    // A card's recommended types lead the list, in the reply's order, followed
    // by "更多业务类型"; the answer is kept for the session, so a second panel
    // for the same card asks nothing.
    void recommendedTypesPerCard()
    {
        // The last flag marks the default card, the one a new panel starts with.
        // railTypeLocksPayment adds the default card second and still expects it, so the flag
        // decides and not the order of insertion.
        QVERIFY(fx->addCard(kCardA, true, true));
        QVERIFY(fx->addCard(kCardB, true, false));
        // The startup area's map gives card A the types 1, 2, 5; this reply is 2, 1.
        QJsonObject byCard = fx->orderFormState().value("cardExpressTypes").toObject();
        // The order 2, 1 is the reverse of the table order, so a panel that sorted the reply by id
        // or by table position would fail the comparison below.
        byCard.insert(kCardA, QJsonArray{2, 1});
        // toObject() returned a copy, so the changed map has to be written back. The startup
        // object below is bound by reference and is changed in place.
        fx->orderFormState().insert("cardExpressTypes", byCard);
        QJsonObject &startup = fx->gateway().state(QStringLiteral("startup"));
        startup.insert("businessTypes",
                       QJsonArray{QJsonObject{{"typeId", 2}, {"name", "特快专递"}},
                                  QJsonObject{{"typeId", 1}, {"name", "标准快递"}}});

        // The third argument is the flow: 0 domestic, 1 Hmt, 2 international, as in the rows of
        // roundTrip_data.
        package_widget panel(4, 0, 0, fx->database());
        auto *express = child<QComboBox>(&panel, "expressCombo");
        QCOMPARE(panel.currentPayMethod(), 1);
        QCOMPARE(child<QComboBox>(&panel, "cardCombo")->currentText(), kCardA);
        // The request needs the event loop, so the comparison is retried until the reply has
        // replaced the initial list. The last row carries the data -1, which is no business type
        // id.
        QTRY_COMPARE(items(express),
                     (QStringList{"特快专递(2)", "标准快递(1)", "更多业务类型(-1)"}));
        // Card B is in the database too, but only the chosen card is asked about.
        QCOMPARE(cardsAsked(fx->gateway()), QStringList{kCardA});
        // Compared byte by byte: compact JSON with this single key, so an extra field or added
        // spacing would fail.
        QCOMPARE(fx->gateway().lastRequest(kPath).body,
                 QByteArray(R"({"customerCode":"7551234567"})"));
        ExpressTypeItems cached;
        QVERIFY(GlobalData::instance()->cachedItems(kCardA, cached));
        // The cache keeps the reply's order and holds the types alone; the 更多业务类型 row is added by
        // the panel when it fills its list.
        QCOMPARE(cached, (ExpressTypeItems{{2, "特快专递"}, {1, "标准快递"}}));

        package_widget second(4, 0, 0, fx->database());
        // Compared without waiting: with a cached card the list is complete as soon as the
        // constructor returns.
        QCOMPARE(items(child<QComboBox>(&second, "expressCombo")),
                 (QStringList{"特快专递(2)", "标准快递(1)", "更多业务类型(-1)"}));
        // Gives a request that was merely queued the chance to leave before the count is taken;
        // without this the count could stay at 1 by accident.
        QCoreApplication::processEvents();
        QCOMPARE(fx->gateway().requestCount(kPath), 1);

        // "更多业务类型": the recommended types move to the left list, the
        // remaining ordering types to the right one.
        auto *other = child<QComboBox>(&panel, "otherExpressCombo");
        selectText(express, QStringLiteral("更多业务类型"));
        // isHidden() is used instead of isVisible() because the panel is never shown here, and
        // isVisible() is false for the children of an unshown window whatever their own state.
        QVERIFY(!other->isHidden());
        QCOMPARE(other->currentText(), QStringLiteral("更多业务类型"));
        QCOMPARE(items(other), (QStringList{"特快专递(2)", "标准快递(1)", "更多业务类型(-1)"}));
        // The ordering types are 1, 2, 5, 7 and 9; taking away the recommended 2 and 1 leaves 5, 7
        // and 9 in table order. Type 151 is absent because its feature switch is off.
        QCOMPARE(items(express), (QStringList{"经济快递(5)", "冷运到家(7)", "同城急送(9)"}));
        QVERIFY(other->x() < express->x());
        // Picking in the left list returns to one list.
        selectText(other, QStringLiteral("标准快递"));
        QVERIFY(other->isHidden());
        QCOMPARE(express->currentText(), QStringLiteral("标准快递"));
        // The id is returned as text, the same form in which the order record stores it.
        QCOMPARE(panel.currentExpressType(), QStringLiteral("1"));
        QVERIFY(fx->shownBoxes().isEmpty());
    }

    // A card answered without types is cached with an empty list: every
    // ordering type is offered and no later panel asks again.
    void cachedEmptyList()
    {
        QVERIFY(fx->addCard(kEmptyCard, true, true));
        package_widget panel(4, 0, 0, fx->database());
        // hasCachedItems() tells a card that was answered with nothing from one that was never
        // answered. An empty list alone could not make that distinction, and the second panel
        // would ask again.
        QTRY_VERIFY(GlobalData::instance()->hasCachedItems(kEmptyCard));
        // Starts with a dummy entry, so the empty list found afterwards proves that cachedItems()
        // overwrote it rather than leaving it untouched.
        ExpressTypeItems cached{{1, "x"}};
        QVERIFY(GlobalData::instance()->cachedItems(kEmptyCard, cached));
        QVERIFY(cached.isEmpty());
        auto *express = child<QComboBox>(&panel, "expressCombo");
        // With no recommendations there is nothing to put first, so the list has no 更多业务类型 row
        // either.
        QCOMPARE(items(express), (QStringList{"标准快递(1)", "特快专递(2)", "经济快递(5)",
                                              "冷运到家(7)", "同城急送(9)"}));
        package_widget second(4, 0, 0, fx->database());
        QCoreApplication::processEvents();
        QCOMPARE(fx->gateway().requestCount(kPath), 1);
    }

    // While a card's request is in flight, coming back to that card asks
    // nothing more; a late reply for a card no longer chosen is cached but
    // leaves the list of the current card alone.
    void oneRequestPerCardAndLateReplies()
    {
        QVERIFY(fx->addCard(kCardA, true, true));
        QVERIFY(fx->addCard(kCardB, true, false));
        // The delay applies to one request, the first. Card A is the default, so its request takes
        // the delay, while card B's later request is answered at once and overtakes it.
        fx->gateway().setFault(kPath,
                               SandboxFault::delay(700).times(1)); // card A's reply comes late
        package_widget panel(4, 0, 0, fx->database());
        auto *cards = child<QComboBox>(&panel, "cardCombo");
        auto *express = child<QComboBox>(&panel, "expressCombo");
        // Straight after construction nothing has reached the gateway yet, because the event loop
        // has not run.
        QCOMPARE(cardsAsked(fx->gateway()), QStringList());
        // Waits until card A's request has arrived at the gateway, so the switch to card B happens
        // while that request is still unanswered.
        QTRY_COMPARE(fx->gateway().requestCount(kPath), 1);
        selectText(cards, kCardB);
        QTRY_COMPARE(items(express), (QStringList{"标准快递(1)", "更多业务类型(-1)"}));
        selectText(cards, kCardA); // still in flight: not asked again
        selectText(cards, kCardB); // cached: not asked again
        // Compared without waiting: returning to card B refills the list from the cache.
        QCOMPARE(items(express), (QStringList{"标准快递(1)", "更多业务类型(-1)"}));
        // Card A's reply arrives while card B is chosen. Its appearance in the cache marks the
        // moment after which a wrong refresh of the visible list could be seen.
        QTRY_VERIFY(GlobalData::instance()->hasCachedItems(kCardA));
        QCoreApplication::processEvents();
        // Four visits to two cards, namely A, B, A and B, lead to one request each.
        QCOMPARE(cardsAsked(fx->gateway()), (QStringList{kCardA, kCardB}));
        QCOMPARE(items(express), (QStringList{"标准快递(1)", "更多业务类型(-1)"}));
        QCOMPARE(cards->currentText(), kCardB);
    }

    // Replies that are no answer change nothing and say so; the card is not
    // cached, so the next change asks again.
    void failedReplies_data()
    {
        // kind is the index into the faults array in failedReplies(), so rows and array entries
        // have to stay in the same order.
        QTest::addColumn<int>("kind");
        // Expected boxes are written as title, a bar, then the text, the form in which the fixture
        // reports the boxes shown.
        QTest::addColumn<QString>("box");
        QTest::newRow("not JSON") << 0 << "提示|网络异常，获取推荐业务失败！";
        QTest::newRow("refused with a message") << 1 << "提示|月结卡号不存在";
        QTest::newRow("refused without a message") << 2 << "提示|网络异常！";
        // An HTTP error status is reported under the title 错误, whereas a reply that arrives but
        // cannot be used comes under 提示.
        QTest::newRow("HTTP 500") << 3 << "错误|连接失败或者网络异常，请检查网络后重试！";
    }

    void failedReplies()
    {
        QFETCH(int, kind);
        QFETCH(QString, box);
        QVERIFY(fx->addCard(kCardA, true, true));
        const SandboxFault faults[] = {
            SandboxFault::rawBody("<html>busy</html>"),
            SandboxFault::failure("0101", "月结卡号不存在"),
            SandboxFault::rawBody(
                R"({"success":false,"errorCode":"0102","errorMessage":"","obj":null})"),
            SandboxFault::httpStatus(500)};
        // The fault has to be in place before the panel is built, since the construction already
        // leads to the request.
        fx->gateway().setFault(kPath, faults[kind]);
        package_widget panel(4, 0, 0, fx->database());
        QTRY_COMPARE(fx->shownBoxes(), QStringList{box});
        QVERIFY(!GlobalData::instance()->hasCachedItems(kCardA));
        // The list stays as it was before the request: all ordering types and no 更多业务类型 row.
        QCOMPARE(items(child<QComboBox>(&panel, "expressCombo")),
                 (QStringList{"标准快递(1)", "特快专递(2)", "经济快递(5)", "冷运到家(7)",
                              "同城急送(9)"}));
    }

    // A business type that refuses payment methods leaves only the others.
    void refusedPaymentMethods_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("current");
        // The order matches the payment method ids 1 to 4, so 寄付月结 is 1 and 第三方月结 is 4.
        const QStringList all{"寄付月结", "寄付现结", "到付现结", "第三方月结"};
        // 到付现结 is id 3 and disappears from the list, so the choice falls back to the first method
        // that remains. In the next row the current method is still offered and is kept.
        QTest::newRow("3,4 refused, 到付现结 was current")
            << "到付现结"
            << "同城急送" << QStringList{"寄付月结", "寄付现结"} << "寄付月结";
        QTest::newRow("3,4 refused, 寄付现结 stays")
            << "寄付现结"
            << "同城急送" << QStringList{"寄付月结", "寄付现结"} << "寄付现结";
        QTest::newRow("nothing refused") << "到付现结"
                                         << "经济快递" << all << "到付现结";
    }

    void refusedPaymentMethods()
    {
        QFETCH(QString, before);
        QFETCH(QString, type);
        QFETCH(QStringList, offered);
        QFETCH(QString, current);
        package_widget panel(4, 0, 0, fx->database());
        auto *pay = child<QComboBox>(&panel, "payMethodCombo");
        // The payment method is chosen first, because it is the change of business type that
        // shortens the payment list and has to deal with the current choice.
        selectText(pay, before);
        selectText(child<QComboBox>(&panel, "expressCombo"), type);
        QStringList shown;
        for (int i = 0; i < pay->count(); ++i)
            shown << pay->itemText(i);
        QCOMPARE(shown, offered);
        QCOMPARE(pay->currentText(), current);
    }

    // Type 151 is offered third only with the high-speed-rail switch, and
    // while chosen it fixes the payment method to the first offered one with
    // the default card.
    void railTypeLocksPayment()
    {
        // Card B is added first and card A is the default, so finding card A chosen later cannot
        // be explained by its position in the list.
        QVERIFY(fx->addCard(kCardB, true, false));
        QVERIFY(fx->addCard(kCardA, true, true));
        {
            // This panel is built before the switch is turned on and lives in its own scope, so it
            // is gone before the second panel is built.
            package_widget without(4, 0, 0, fx->database());
            QCOMPARE(child<QComboBox>(&without, "expressCombo")->findData(151), -1);
        }
        GlobalData::instance()->setFeature(GlobalData::Feature_HighSpeedRail, true);
        package_widget panel(4, 0, 0, fx->database());
        auto *pay = child<QComboBox>(&panel, "payMethodCombo");
        auto *express = child<QComboBox>(&panel, "expressCombo");
        auto *cards = child<QComboBox>(&panel, "cardCombo");
        // Starts from a method other than the first, so that the jump to index 0 below is a real
        // change made by the rail type.
        selectText(pay, QStringLiteral("寄付现结"));
        QCOMPARE(express->itemData(2).toInt(), 151);
        QCOMPARE(express->itemText(2), QStringLiteral("高铁极速达"));
        // Row 2 is the third row, counted from zero; it was confirmed above to hold type 151.
        express->setCurrentIndex(2);
        QVERIFY(!pay->isEnabled());
        QCOMPARE(pay->currentIndex(), 0);
        QCOMPARE(panel.currentPayMethod(), 1);
        QCOMPARE(cards->currentText(), kCardA);
        selectText(express, QStringLiteral("经济快递"));
        // Leaving type 151 has to release the lock, or the user could no longer change the payment
        // method.
        QVERIFY(pay->isEnabled());
    }

    // The warm zones of the business type; the chosen zone is saved and loaded.
    void warmZones()
    {
        package_widget panel(4, 0, 0, fx->database());
        selectText(child<QComboBox>(&panel, "payMethodCombo"), QStringLiteral("寄付现结"));
        auto *zones = child<QComboBox>(&panel, "warmZoneCombo");
        QVERIFY(zones->isHidden());
        selectText(child<QComboBox>(&panel, "expressCombo"), QStringLiteral("冷运到家"));
        QVERIFY(!zones->isHidden());
        // The names and data come from the entries "冷藏-1-7" and "冷冻-2-7"; the last part, 7, ties
        // both to 冷运到家.
        QCOMPARE(items(zones), (QStringList{"冷藏(1)", "冷冻(2)"}));
        zones->setCurrentIndex(1);
        OrderServiceRecord saved;
        panel.saveOrder(&saved);
        // The record takes the zone's id as text and not its name, here 2 for 冷冻.
        QCOMPARE(saved.warmZone, QStringLiteral("2"));
        package_widget fresh(4, 0, 0, fx->database());
        fresh.loadOrder(&saved);
        // The zone rows depend on the business type, so 冷冻 can be current here only because the
        // load restored type 7 as well.
        QCOMPARE(child<QComboBox>(&fresh, "warmZoneCombo")->currentText(), QStringLiteral("冷冻"));
        selectText(child<QComboBox>(&panel, "expressCombo"), QStringLiteral("经济快递"));
        QVERIFY(zones->isHidden());
    }

    // Typed dimensions give the volume with 3 decimals; a typed volume clears
    // them; the saved texts.
    void typedMeasuresAndSavedTexts()
    {
        package_widget panel(4, 0, 0, fx->database());
        auto *length = child<QLineEdit>(&panel, "lengthEdit");
        auto *width = child<QLineEdit>(&panel, "widthEdit");
        auto *height = child<QLineEdit>(&panel, "heightEdit");
        auto *volume = child<QLineEdit>(&panel, "volumeEdit");
        // Sends key events instead of calling setText(), so the fields receive the input as typed
        // by a user.
        QTest::keyClicks(length, "10");
        QTest::keyClicks(width, "20");
        // Two dimensions give no product yet; the volume stays empty until the third is typed.
        QVERIFY(volume->text().isEmpty());
        QTest::keyClicks(height, "30");
        QCOMPARE(volume->text(), QStringLiteral("6000.000"));

        OrderServiceRecord record;
        // The volume is emptied from code and the dimensions stay, so saveOrder() has to work out
        // the product itself. It writes one decimal, 6000.0, where the field showed 6000.000.
        volume->clear();
        panel.saveOrder(&record);
        QCOMPARE(record.cargoVolume, QStringLiteral("6000.0"));
        QCOMPARE(record.length + "|" + record.width + "|" + record.height,
                 QStringLiteral("10|20|30"));
        // The weight was never typed; an empty weight is saved as 0.000.
        QCOMPARE(record.weight, QStringLiteral("0.000"));

        // Typing into the volume makes it the source, and the three dimensions are dropped so that
        // they cannot contradict it.
        QTest::keyClicks(volume, "5");
        QVERIFY(length->text().isEmpty() && width->text().isEmpty() && height->text().isEmpty());
        panel.saveOrder(&record);
        // A typed volume is saved as the plain number 5, without the padded decimal of a computed
        // one.
        QCOMPARE(record.cargoVolume, QStringLiteral("5"));
        QCOMPARE(record.length, QString());
    }

    // Save, then load into a fresh panel of the same flow, gives the same record.
    void roundTrip_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QString>("payMethod");
        QTest::addColumn<QString>("expressType");
        QTest::addColumn<QString>("weight");
        // The text shown after a load. On flow 0 the weight is padded to three decimals, 2.5 to
        // 2.500, while flows 1 and 2 show it as it stands in the record.
        QTest::addColumn<QString>("loadedWeight");
        QTest::newRow("domestic, monthly card") << 0 << "1"
                                                << "5"
                                                << "2.5"
                                                << "2.500";
        QTest::newRow("domestic, cash") << 0 << "2"
                                        << "7"
                                        << "12"
                                        << "12.000";
        QTest::newRow("domestic, third party") << 0 << "4"
                                               << "2"
                                               << "0.25"
                                               << "0.250";
        QTest::newRow("Hmt") << 1 << "3"
                             << "30"
                             << "1.5"
                             << "1.5";
        QTest::newRow("international") << 2 << "2"
                                       << "40"
                                       << "3"
                                       << "3";
    }

    void roundTrip()
    {
        QFETCH(int, flow);
        QFETCH(QString, payMethod);
        QFETCH(QString, expressType);
        QFETCH(QString, weight);
        QFETCH(QString, loadedWeight);
        // The empty card is the default, yet the monthly-card row loads card B, so loadOrder()
        // must prefer the record's card over the default.
        QVERIFY(fx->addCard(kEmptyCard, true, true));
        QVERIFY(fx->addCard(kCardB, true, false));
        // The third-party row loads 0209999999, which is not this extra number. The card must
        // therefore survive the round trip without being in the list.
        GlobalData::instance()->setExtraCardNumbers({QStringLiteral("0201111111")});
        OrderServiceRecord in;
        in.parcelCount = QStringLiteral("3");
        in.expressType = expressType;
        in.weight = weight;
        in.payMethod = payMethod;
        in.payCard = payMethod == "1"   ? kCardB
                     : payMethod == "4" ? QStringLiteral("0209999999")
                                        : QString();
        in.length = QStringLiteral("10");
        in.width = QStringLiteral("20.5");
        in.height = QStringLiteral("30");
        // Equals 10 x 20.5 x 30. It is expected back as 6150 and not 6150.0, so a volume present
        // in the record is kept rather than computed again from the dimensions.
        in.cargoVolume = QStringLiteral("6150");
        in.orderNo = QStringLiteral("PO-1");
        // Type 7 is the type with zones here; the others are expected to save 0 for no zone.
        in.warmZone = expressType == "7" ? QStringLiteral("1") : QStringLiteral("0");

        // Returns a plain pointer that the caller puts into a unique_ptr at once. On flows 1 and 2
        // the types have to be loaded before loadOrder(), or type 30 or 40 would not be in the
        // list to be chosen.
        auto build = [&] {
            auto *p = new package_widget(4, 0, flow, fx->database());
            if (flow != 0)
                p->loadAbroadBusinessTypes();
            return p;
        };
        std::unique_ptr<package_widget> first(build());
        first->loadOrder(&in);
        QCOMPARE(child<QLineEdit>(first.get(), "weightEdit")->text(), loadedWeight);
        OrderServiceRecord out;
        first->saveOrder(&out);
        QCOMPARE(out.parcelCount, in.parcelCount);
        QCOMPARE(out.expressType, in.expressType);
        QCOMPARE(out.payMethod, in.payMethod);
        // The other rows load an empty card, so the saved card is compared with the input for
        // methods 1 and 4, which need one.
        if (payMethod == "1" || payMethod == "4")
            QCOMPARE(out.payCard, in.payCard);
        // The saved weight has three decimals on each flow, even where the field shows it
        // unpadded: on the Hmt row 1.5 is shown and 1.500 saved.
        QCOMPARE(out.weight, PackageRules::weightText(weight));
        QCOMPARE(out.length + "|" + out.width + "|" + out.height + "|" + out.cargoVolume,
                 QStringLiteral("10|20.5|30|6150"));
        QCOMPARE(out.orderNo, in.orderNo);
        QCOMPARE(out.warmZone, in.warmZone);

        std::unique_ptr<package_widget> second(build());
        // The second pass starts from the first saved record, not from the input. Saving may
        // change the form, such as 2.5 to 2.500, but a form once saved has to stay stable.
        second->loadOrder(&out);
        OrderServiceRecord again;
        second->saveOrder(&again);
        // Pointers to members let one comparison serve the listed fields. A field newly added to
        // the record is not covered until it is named here.
        for (auto field :
             {&OrderServiceRecord::parcelCount, &OrderServiceRecord::expressType,
              &OrderServiceRecord::weight, &OrderServiceRecord::payMethod,
              &OrderServiceRecord::payCard, &OrderServiceRecord::length, &OrderServiceRecord::width,
              &OrderServiceRecord::height, &OrderServiceRecord::cargoVolume,
              &OrderServiceRecord::orderNo, &OrderServiceRecord::warmZone})
            QCOMPARE(again.*field, out.*field);
        // The panel is shown for the picture alone; the checks above work on an unshown panel.
        // Waiting for the window to be exposed keeps the screenshot from being taken too early.
        first->show();
        QVERIFY(QTest::qWaitForWindowExposed(first.get()));
        QVERIFY(OrderFormFixture::screenshot(
            first.get(), QStringLiteral("package-flow%1-pay%2").arg(flow).arg(payMethod)));
    }

    // The rules alone: message, title, parent and focus.
    void checkRules_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QString>("pieces");
        QTest::addColumn<int>("payMethod");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QStringList>("lwhv"); // length, width, height, volume
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("text"); // empty: passes, or focus only
        QTest::addColumn<QString>("focus");
        const QStringList none{"", "", "", ""};
        QTest::newRow("pieces empty") << 0 << "" << 2 << "" << none << ""
                                      << ""
                                      << "piecesEdit";
        // Payment methods 1 and 4 need a card. Rows with methods 2 and 3 pass with an empty one.
        QTest::newRow("card missing") << 0 << "1" << 1 << "" << none << ""
                                      << ""
                                      << "cardCombo";
        QTest::newRow("card missing, third party") << 0 << "1" << 4 << "" << none << ""
                                                   << ""
                                                   << "cardCombo";
        // The limit is inclusive: 100 + 100 + 100 is exactly 300 and passes, while 300.5 in the
        // next row fails.
        QTest::newRow("300 cm passes")
            << 0 << "1" << 2 << "" << QStringList{"100", "100", "100", ""} << ""
            << ""
            << "";
        QTest::newRow("300.5 cm") << 0 << "1" << 2 << "" << QStringList{"100", "100", "100.5", ""}
                                  << ""
                                  << "包裹的长+宽+高不能大于300cm"
                                  << "lengthEdit";
        // The sum is 301. A weight is given so that the weight rule of flow 2 cannot be the one
        // that fails.
        QTest::newRow("300 cm sum on flow 2 too")
            << 2 << "1" << 2 << "" << QStringList{"200", "100", "1", ""} << "1"
            << "包裹的长+宽+高不能大于300cm"
            << "lengthEdit";
        // The volume is judged at one decimal: 0.04 becomes 0.0 and is refused, while 0.05 in the
        // next row passes.
        QTest::newRow("volume 0.0") << 0 << "1" << 2 << "" << QStringList{"", "", "", "0.04"} << ""
                                    << "体积不能为0.0cm3"
                                    << "volumeEdit";
        QTest::newRow("volume 0.05 passes")
            << 0 << "1" << 2 << "" << QStringList{"", "", "", "0.05"} << ""
            << ""
            << "";
        // 0.1 x 0.1 x 0.1 is 0.001, which is 0.0 at one decimal. The focus goes to the length and
        // not the volume, because the value came from the dimensions.
        QTest::newRow("product 0.001")
            << 0 << "1" << 2 << "" << QStringList{"0.1", "0.1", "0.1", ""} << ""
            << "体积不能为0.0cm3"
            << "lengthEdit";
        QTest::newRow("height missing")
            << 0 << "1" << 2 << "" << QStringList{"10", "10", "", ""} << ""
            << "长，宽，高其中之一为空或者0.0cm"
            << "lengthEdit";
        // A typed volume takes precedence, so the incomplete dimensions that fail in the row above
        // are accepted here.
        QTest::newRow("height missing, volume typed")
            << 0 << "1" << 2 << "" << QStringList{"10", "10", "", "9"} << ""
            << ""
            << "";
        // Measures are optional: the completeness rule applies once at least one dimension is
        // filled in.
        QTest::newRow("all empty") << 0 << "1" << 2 << "" << none << ""
                                   << ""
                                   << "";
        // The weight is compulsory on flow 2 and may stay empty on flows 0 and 1, as the two rows
        // below show. This fault names no field to focus.
        QTest::newRow("international weight empty") << 2 << "1" << 2 << "" << none << ""
                                                    << "包裹重量不能为空！"
                                                    << "";
        QTest::newRow("domestic weight empty") << 0 << "1" << 3 << "" << none << ""
                                               << ""
                                               << "";
        QTest::newRow("Hmt weight empty") << 1 << "1" << 3 << "" << none << ""
                                          << ""
                                          << "";
    }

    void checkRules()
    {
        QFETCH(int, flow);
        QFETCH(QString, pieces);
        QFETCH(int, payMethod);
        QFETCH(QString, card);
        QFETCH(QStringList, lwhv);
        QFETCH(QString, weight);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        PackageRules::PackageInput in;
        in.flow = flow;
        in.pieces = pieces;
        // Fixed for all rows, so the rule against an empty business type never hides the rule
        // under test.
        in.expressText = QStringLiteral("标准快递");
        in.payMethod = payMethod;
        in.card = card;
        in.length = lwhv[0];
        in.width = lwhv[1];
        in.height = lwhv[2];
        in.volume = lwhv[3];
        in.weight = weight;
        const PanelFault fault = PackageRules::checkInput(in);
        // A row with a focus but no text still counts as failed: the panel then moves the cursor
        // without opening a box.
        QCOMPARE(fault.passed, text.isEmpty() && focus.isEmpty());
        QCOMPARE(fault.text, text);
        QCOMPARE(fault.title, text.isEmpty() ? QString() : QStringLiteral("错误"));
        QCOMPARE(fault.focus, focus);
        // Holds for passing rows as well, so the parent does not depend on the outcome.
        QCOMPARE(fault.parent, PanelFault::MainWindowParent);
    }

    // The panel carries the outcome out: the box and the focused field.
    void checkInputOnThePanel_data()
    {
        QTest::addColumn<int>("flow");
        // Either the object name of a line edit, or one of the markers "pieces" and "noTypes",
        // which checkInputOnThePanel() handles separately.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("focus");
        QTest::newRow("pieces") << 0 << "pieces"
                                << ""
                                << ""
                                << "piecesEdit";
        // The other two dimensions are set to 100 by the test, so 100.5 brings the sum to 300.5;
        // the last row's 100 stays exactly at the limit.
        QTest::newRow("sum") << 0 << "heightEdit"
                             << "100.5"
                             << "错误|包裹的长+宽+高不能大于300cm"
                             << "lengthEdit";
        QTest::newRow("partial") << 0 << "heightEdit"
                                 << ""
                                 << "错误|长，宽，高其中之一为空或者0.0cm"
                                 << "lengthEdit";
        QTest::newRow("weight") << 2 << "weightEdit"
                                << ""
                                << "错误|包裹重量不能为空！"
                                << "";
        QTest::newRow("no type") << 1 << "noTypes"
                                 << ""
                                 << "错误|业务类型不能为空"
                                 << "";
        QTest::newRow("passes") << 0 << "heightEdit"
                                << "100"
                                << ""
                                << "";
    }

    void checkInputOnThePanel()
    {
        QFETCH(int, flow);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, box);
        QFETCH(QString, focus);
        QWidget mainWindow;
        // The faults ask for the main window as parent of their box, so a widget has to stand
        // there before checkInput() runs.
        GlobalData::instance()->mainWindow = &mainWindow;
        package_widget panel(4, 0, flow, fx->database());
        if (flow != 0 && field != QLatin1String("noTypes"))
            panel.loadAbroadBusinessTypes();
        QComboBox *pay = child<QComboBox>(&panel, "payMethodCombo");
        // Cash payment needs no card. With a card method the missing card would be reported before
        // the fault the row is about.
        pay->setCurrentIndex(pay->findText(QStringLiteral("寄付现结")));
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Keyboard focus exists only in an active window; without this step
        // QApplication::focusWidget() could be null although the panel set the focus correctly.
        panel.activateWindow();
        // The starting values pass all the checks, with a sum of exactly 300 and a weight of 1.
        // Each failing row then spoils one thing.
        child<QLineEdit>(&panel, "lengthEdit")->setText("100");
        child<QLineEdit>(&panel, "widthEdit")->setText("100");
        child<QLineEdit>(&panel, "heightEdit")->setText("100");
        child<QLineEdit>(&panel, "weightEdit")->setText("1");
        // piecesEdit is a composite widget, so the line edit inside it is the one to empty.
        if (field == QLatin1String("pieces"))
            child<QWidget>(&panel, "piecesEdit")->findChild<QLineEdit *>()->clear();
        else if (field == QLatin1String("noTypes"))
            child<QComboBox>(&panel, "expressCombo")->clear(); // no business type in the database
        else
            child<QLineEdit>(&panel, field.toLatin1().constData())->setText(value);
        const bool passed = panel.checkInput();
        // Reset before the comparisons, which may return early; the global would otherwise keep
        // pointing to a local widget that is about to be destroyed.
        GlobalData::instance()->mainWindow = nullptr;
        QCOMPARE(passed, box.isEmpty() && focus.isEmpty());
        QCOMPARE(fx->shownBoxes(), box.isEmpty() ? QStringList() : QStringList{box});
        if (!focus.isEmpty()) {
            QWidget *target = child<QWidget>(&panel, focus.toLatin1().constData());
            QWidget *focused = QApplication::focusWidget();
            // The focus may rest on a line edit inside the target, as with piecesEdit, so a
            // descendant of the target counts as well.
            QVERIFY2(focused && (focused == target || target->isAncestorOf(focused)),
                     qPrintable(focused ? focused->objectName() : QStringLiteral("none")));
        }
    }

    // The order number keeps printable ASCII; a paste with other characters
    // is repaired once, with one warning.
    void orderNumberFilter()
    {
        package_widget panel(4, 0, 0, fx->database());
        auto *orderNo = child<QLineEdit>(&panel, "orderNoEdit");
        // insert() puts the whole text in at once, as a paste does, and leads to one warning
        // however many characters are dropped.
        orderNo->insert(QStringLiteral("AB中12"));
        QCOMPARE(orderNo->text(), QStringLiteral("AB12"));
        QCOMPARE(fx->shownBoxes(),
                 QStringList{"温馨提示|订单号中存在不符合要求的字符，已自动删除，请确认！"});
        // Space and ~ are the two ends of the printable ASCII range, so both have to be kept; the
        // number of boxes stays at 1.
        QTest::keyClicks(orderNo, "-x ~");
        QCOMPARE(orderNo->text(), QStringLiteral("AB12-x ~"));
        QCOMPARE(fx->shownBoxes().size(), 1);
        bool dropped = false;
        // A tab and the DEL character 0x7f are dropped. The literal is split before the c because
        // a hex escape would otherwise take the c as another digit.
        QCOMPARE(PackageRules::filterOrderNumber(QStringLiteral("a\tb\x7f"
                                                                "c"),
                                                 &dropped),
                 QStringLiteral("abc"));
        QVERIFY(dropped);
    }

    // With two or more receivers the row hides and the saved number is empty;
    // the typed text comes back with the row.
    void orderNumberRowFollowsReceivers()
    {
        package_widget panel(4, 0, 0, fx->database());
        auto *orderNo = child<QLineEdit>(&panel, "orderNoEdit");
        orderNo->setText(QStringLiteral("PO-7"));
        OrderServiceRecord record;
        panel.onMultiSelect(2);
        QVERIFY(orderNo->isHidden() && child<QLabel>(&panel, "orderNoCaption")->isHidden());
        panel.saveOrder(&record);
        // The row's text stays in the field while it is hidden; saveOrder() leaves it out because
        // the row is hidden, not because it was erased.
        QCOMPARE(record.orderNo, QString());
        panel.onMultiSelect(1);
        QVERIFY(!orderNo->isHidden());
        panel.saveOrder(&record);
        QCOMPARE(record.orderNo, QStringLiteral("PO-7"));
    }

    // A loaded type that is not among the card's recommended ones opens the
    // second list and stands in the right one.
    void loadTypeBehindMoreTypes()
    {
        QVERIFY(fx->addCard(kCardB, true, true));
        // Filling the cache before the panel is built gives card B its recommended list at once,
        // so no request is needed; the last line of the test confirms it.
        GlobalData::instance()->setCachedItems(kCardB, {{1, QStringLiteral("标准快递")}});
        package_widget panel(4, 0, 0, fx->database());
        auto *express = child<QComboBox>(&panel, "expressCombo");
        auto *other = child<QComboBox>(&panel, "otherExpressCombo");
        QCOMPARE(items(express), (QStringList{"标准快递(1)", "更多业务类型(-1)"}));
        OrderServiceRecord record;
        record.payMethod = QStringLiteral("1");
        record.expressType = QStringLiteral("5");
        // The record names no card, so the panel stays on the default card B, and type 5 is not
        // among that card's recommendations.
        panel.loadOrder(&record);
        QVERIFY(!other->isHidden());
        QCOMPARE(other->currentText(), QStringLiteral("更多业务类型"));
        QCOMPARE(express->currentText(), QStringLiteral("经济快递"));
        QCOMPARE(child<QComboBox>(&panel, "cardCombo")->currentText(), kCardB);
        OrderServiceRecord saved;
        panel.saveOrder(&saved);
        QCOMPARE(saved.expressType, QStringLiteral("5"));
        QCOMPARE(fx->gateway().requestCount(kPath), 0);
    }

    // The shown name of a business type by interface language.
    void businessTypeLabels_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Chinese interface") << false << 1 << "标准快递";
        QTest::newRow("English name") << true << 1 << "Standard Express";
        // A name of blanks alone counts as missing and falls back to the Chinese name, just as an
        // id without a row does.
        QTest::newRow("blank English name") << true << 2 << "特快专递";
        QTest::newRow("no row") << true << 5 << "经济快递";
    }

    void businessTypeLabels()
    {
        QFETCH(bool, english);
        QFETCH(int, id);
        QFETCH(QString, shown);
        const QMap<int, QString> names{{1, QStringLiteral("Standard Express")},
                                       {2, QStringLiteral("  ")}};
        const QMap<int, QString> chinese{{1, QStringLiteral("标准快递")},
                                         {2, QStringLiteral("特快专递")},
                                         {5, QStringLiteral("经济快递")}};
        QCOMPARE(PackageRules::businessTypeLabel(id, chinese.value(id), names, english), shown);
    }

    // Every field of the panel lies inside it, for each flow and language:
    // the English caption once took 150 px and pushed the fields past the edge.
    void fieldsInsideThePanel_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<int>("language");
        // Three flows and two languages give six rows, each named after its values so that a
        // failure shows the combination.
        for (int flow : {0, 1, 2})
            for (int language : {0, 2})
                QTest::addRow("flow %d, language %d", flow, language) << flow << language;
    }
    void fieldsInsideThePanel()
    {
        QFETCH(int, flow);
        QFETCH(int, language);
        // Set before the panel is built, because the captions and lists are made during
        // construction.
        GlobalData::instance()->language = language;
        package_widget panel(4, 0, flow, fx->database());
        const QRect inside = panel.rect();
        // Only direct children are compared: their geometry is in the panel's own coordinates, the
        // system panel.rect() uses, while deeper widgets are placed relative to another parent.
        for (QWidget *field : panel.findChildren<QWidget *>()) {
            // The frame and the caption band are the panel's own edges.
            if (field->parentWidget() != &panel || field->isHidden() || field->objectName() == "frame"
                || field->inherits("cvTitleWidget"))
                continue;
            QVERIFY2(inside.contains(field->geometry()),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                    .arg(field->objectName(), QString::number(field->x()), QString::number(field->y()),
                                         QString::number(field->width()), QString::number(field->height()))));
        }
    }

    // Under the English interface the lists show business_en_name and the
    // translated payment methods; what is saved and what the order rules read
    // stay the ids and the source names.
    void englishInterfaceKeepsSavedValues()
    {
        GlobalData::instance()->language = GlobalData::Language_English;
        // Keyed by translation context and source text. Texts without an entry, such as 寄付现结, keep
        // their source form under Qt's translation rules.
        const TableTranslator english(
            {{{"package_widget", QStringLiteral("寄付月结")},
              QStringLiteral("Sender pays, monthly")},
             {{"package_widget", QStringLiteral("到付现结")}, QStringLiteral("Freight collect")},
             {{"PackageRules", QStringLiteral("更多业务类型")}, QStringLiteral("More types")}});
        QVERIFY(fx->addCard(kCardB, true, true));
        GlobalData::instance()->setCachedItems(kCardB, {{1, QStringLiteral("标准快递")}});

        package_widget panel(4, 0, 0, fx->database());
        auto *express = child<QComboBox>(&panel, "expressCombo");
        auto *other = child<QComboBox>(&panel, "otherExpressCombo");
        auto *pay = child<QComboBox>(&panel, "payMethodCombo");
        QCOMPARE(items(express), (QStringList{"标准快递 en(1)", "More types(-1)"}));
        QCOMPARE(pay->currentText(), QStringLiteral("Sender pays, monthly"));
        // The name handed to other code remains the source name although the list shows the
        // English one, so rules that compare names work in either language.
        QCOMPARE(panel.currentExpressName(), QStringLiteral("标准快递"));

        OrderServiceRecord record;
        record.payMethod = QStringLiteral("1");
        record.expressType = QStringLiteral("5");
        panel.loadOrder(&record);
        QVERIFY(!other->isHidden());
        QCOMPARE(other->currentText(), QStringLiteral("More types"));
        QCOMPARE(express->currentText(), QStringLiteral("经济快递 en"));
        QCOMPARE(panel.currentExpressName(), QStringLiteral("经济快递"));
        OrderServiceRecord saved;
        panel.saveOrder(&saved);
        QCOMPARE(saved.expressType, QStringLiteral("5"));
        QCOMPARE(saved.payMethod, QStringLiteral("1"));
        QCOMPARE(saved.payCard, kCardB);

        // Freight collect stays chosen while the business type changes.
        record.payMethod = QStringLiteral("3");
        record.expressType = QStringLiteral("2");
        panel.loadOrder(&record);
        QCOMPARE(pay->currentText(), QStringLiteral("Freight collect"));
        // Changing the type refreshes the payment choices. The chosen method has to survive this
        // even though its shown text differs from its source name.
        selectText(express, QStringLiteral("经济快递 en"));
        QCOMPARE(pay->currentText(), QStringLiteral("Freight collect"));
        panel.saveOrder(&saved);
        QCOMPARE(saved.expressType, QStringLiteral("5"));
        QCOMPARE(saved.payMethod, QStringLiteral("3"));

        package_widget hmt(4, 0, 1, fx->database());
        hmt.loadAbroadBusinessTypes();
        record.payMethod = QStringLiteral("2");
        record.expressType = QStringLiteral("30");
        hmt.loadOrder(&record);
        QCOMPARE(child<QComboBox>(&hmt, "expressCombo")->currentText(),
                 QStringLiteral("港澳标快 en"));
        QCOMPARE(hmt.currentExpressName(), QStringLiteral("港澳标快"));
        hmt.saveOrder(&saved);
        QCOMPARE(saved.expressType, QStringLiteral("30"));
        QCOMPARE(saved.payMethod, QStringLiteral("2"));
        // Covers the whole test: the cached list served each panel built here.
        QCOMPARE(fx->gateway().requestCount(kPath), 0);
    }

    // What the panel tells its owner on changes.
    void signalsOnChanges()
    {
        package_widget domestic(4, 0, 0, fx->database());
        QSignalSpy fresh(&domestic, &package_widget::freshSig);
        QSignalSpy freshPay(&domestic, &package_widget::freshPaySig);
        selectText(child<QComboBox>(&domestic, "payMethodCombo"), QStringLiteral("到付现结"));
        // At least one signal is asked for rather than an exact number, since one change in the
        // panel may emit more than once.
        QVERIFY(freshPay.size() >= 1);
        selectText(child<QComboBox>(&domestic, "expressCombo"), QStringLiteral("经济快递"));
        QVERIFY(fresh.size() >= 1);

        // Added before the international panel loads its types, otherwise the new type would be
        // missing from its list.
        QVERIFY(
            fx->addBusinessType(184, QStringLiteral("国际重货"), 9, QString(), false, true, false));
        package_widget international(4, 0, 2, fx->database());
        QSignalSpy fba(&international, &package_widget::packageFBA);
        QSignalSpy fuel(&international, &package_widget::cotactexpressChanged);
        international.loadAbroadBusinessTypes();
        selectText(child<QComboBox>(&international, "expressCombo"), QStringLiteral("国际重货"));
        QVERIFY(fba.size() >= 1);
        // The last emission is read because loading the types may already have sent some. Its
        // first argument is true for type 184 and false for 国际标快, id 40.
        QCOMPARE(fuel.last().at(0).toBool(), true);
        selectText(child<QComboBox>(&international, "expressCombo"), QStringLiteral("国际标快"));
        QCOMPARE(fuel.last().at(0).toBool(), false);
    }

    // The measure fields refuse a number above their top instead of taking
    // it as unfinished input.
    void cappedValidator_data()
    {
        QTest::addColumn<double>("top");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        QTest::newRow("300 of 300") << 300.0 << "300" << int(QValidator::Acceptable);
        // A plain QDoubleValidator calls a number above the top Intermediate, which a line edit
        // still accepts while typing; here the excess is refused at once.
        QTest::newRow("300.5 of 300") << 300.0 << "300.5" << int(QValidator::Invalid);
        QTest::newRow("301 of 300") << 300.0 << "301" << int(QValidator::Invalid);
        QTest::newRow("4 decimals") << 300.0 << "1.2345" << int(QValidator::Invalid);
        // A trailing decimal point already counts as acceptable, so the user can go on typing the
        // decimals.
        QTest::newRow("12. unfinished") << 300.0 << "12." << int(QValidator::Acceptable);
        QTest::newRow("40000 of 40000") << 40000.0 << "40000" << int(QValidator::Acceptable);
        QTest::newRow("40001 of 40000") << 40000.0 << "40001" << int(QValidator::Invalid);
    }

    void cappedValidator()
    {
        QFETCH(double, top);
        QFETCH(QString, text);
        QFETCH(int, state);
        QWidget owner;
        QDoubleValidator *validator = newCappedValidator(0, top, 3, &owner);
        // validate() takes both the text and the position by non-const reference, so each needs a
        // variable of its own.
        int pos = text.size();
        QCOMPARE(int(validator->validate(text, pos)), state);
    }

    // The saved number formats.
    void savedFormats_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("weight empty") << "weight"
                                      << ""
                                      << "0.000";
        QTest::newRow("weight") << "weight"
                                << "1.5"
                                << "1.500";
        QTest::newRow("measure") << "measure"
                                 << "20.50"
                                 << "20.5";
        // Measures keep at most six significant digits, so seven digits come out in exponent form;
        // trailing zeros are dropped, as 20.50 becomes 20.5 in the row above.
        QTest::newRow("measure 7 digits") << "measure"
                                          << "1234567"
                                          << "1.23457e+06";
        // An empty measure stays empty, unlike an empty weight, which becomes 0.000.
        QTest::newRow("measure empty") << "measure"
                                       << ""
                                       << "";
    }

    void savedFormats()
    {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // Any value of function other than "weight" is sent to measureText().
        QCOMPARE(function == "weight" ? PackageRules::weightText(input)
                                      : PackageRules::measureText(input),
                 expected);
    }
};

// The moc output is included after the class because a class with Q_OBJECT that is defined in a
// .cpp file needs its generated code in the same translation unit.
NQP_TEST_MAIN(PackagePanelTest)
#include "tst_packagepanel.moc"
