// The feedback form driven as a person does, against the sandbox gateway:
// required fields, the picture choice, the submitted body and the result
// dialog with its 完成 and 重新提交 buttons.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include "CatalogueScope.h"
#include "TestSupport.h"
#include "assistance/feedbackwdt.h"
#include "common/GlobalData.h"
#include "common/widgets/Labels.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"
#include "support/AssistFixture.h"

namespace {

// The region table the program ships (resources/pcd.csv), read as the start
// reads it: province, city and district per line.
FeedbackRegionTree shippedRegions()
{
    FeedbackRegionTree table;
    QFile file(QStringLiteral(NQP_SOURCE_DIR "/resources/pcd.csv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() >= 3)
            table[fields.at(0)][fields.at(1)].append(fields.at(2));
    }
    return table;
}

QStringList itemTexts(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// Whether the label has room for its whole text as it lays it out (word
// wrapped in its width), and lies inside the dialog above `below`.
QString cutMessage(const QLabel *label, const QWidget *dialog, const QWidget *below)
{
    const QRect onDialog(label->mapTo(dialog, QPoint(0, 0)), label->size());
    const int needed = label->heightForWidth(label->width());
    if (needed > label->height())
        return QStringLiteral("needs %1 px in %2 x %3")
            .arg(needed)
            .arg(label->width())
            .arg(label->height());
    if (!dialog->rect().contains(onDialog))
        return QStringLiteral("outside the dialog");
    if (onDialog.bottom() >= below->mapTo(dialog, QPoint(0, 0)).y())
        return QStringLiteral("under the buttons");
    return QString();
}

} // namespace

class TestFeedbackWdt : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AssistFixture> fixture;
    FeedbackRegionTree regions;
    QStringList resultTexts;   // the texts of the result dialogs shown
    QStringList resultAnswers; // buttons for the next result dialogs, in order
    QPointer<QTimer> answerPoll;

    bool start(const QJsonObject &assistance = {})
    {
        fixture = std::make_unique<AssistFixture>(assistance);
        return fixture->isValid();
    }
    QJsonObject &area() { return fixture->gateway().state("assistance"); }
    QJsonArray feedbacks() { return area().value("feedbacks").toArray(); }

    // Types the text character by character, as key events with that text
    // (QTest::keyClicks takes only Latin-1 keys).
    static void type(QWidget *widget, const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &release);
        }
    }
    template <typename T>
    static T *child(FeedbackWdt &form, const char *name)
    {
        return form.findChild<T *>(QLatin1String(name));
    }
    static void fill(FeedbackWdt &form, const QString &question, const QString &contact,
                     const QString &phone)
    {
        type(child<QTextEdit>(form, "feedbackQuestion"), question);
        type(child<QLineEdit>(form, "feedbackContact"), contact);
        type(child<QLineEdit>(form, "feedbackPhone"), phone);
    }
    static void click(FeedbackWdt &form, const char *button)
    {
        QTest::mouseClick(child<QPushButton>(form, button), Qt::LeftButton);
    }
    // The shipped region tables, copied into the application folder.
    bool copyRegionTables()
    {
        for (const QString &name :
             {QStringLiteral("regions_zh_ch.tsv"), QStringLiteral("regions_en_us.tsv")})
            if (!QFile::copy(QStringLiteral(NQP_APP_DIR "/") + name, fixture->appDir().file(name)))
                return false;
        return true;
    }
    // Fills and submits the form: it sends the province and city, and the
    // result dialog comes.
    void submitAndCheckRegion(FeedbackWdt &form, const QString &province, const QString &city)
    {
        fill(form, QStringLiteral("希望支持批量打印"), QStringLiteral("张三"),
             QStringLiteral("13800000000"));
        answerResult("feedbackResultFirst");
        click(form, "feedbackSubmit");
        QTRY_COMPARE(feedbacks().size(), 1);
        const QJsonObject sent = feedbacks().first().toObject();
        QCOMPARE(sent.value("province").toString(), province);
        QCOMPARE(sent.value("city").toString(), city);
        QTRY_COMPARE(resultTexts.size(), 1);
    }
    // Answers the next result dialog with the named button once it is shown,
    // noting its text.
    // Queues the button that answers the next result dialog. One timer
    // answers the dialogs in order, so a dialog that opens before the test
    // has gone on (a resubmitted form answered at once) still finds its answer.
    void answerResult(const char *button)
    {
        resultAnswers << QLatin1String(button);
        if (answerPoll)
            return;
        answerPoll = new QTimer(this);
        answerPoll->setInterval(10);
        connect(answerPoll, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<FeedbackResult *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || resultAnswers.isEmpty())
                return;
            resultTexts << dialog->findChild<QLabel *>("feedbackResultText")->text();
            QTest::mouseClick(dialog->findChild<QPushButton *>(resultAnswers.takeFirst()),
                              Qt::LeftButton);
        });
        answerPoll->start();
    }

private slots:
    void init()
    {
        resultTexts.clear();
        resultAnswers.clear();
        delete answerPoll;
        regions = shippedRegions();
        QVERIFY(regions.size() >= 34);
        FeedbackWdt::setRegionTree(&regions);
    }
    void cleanup()
    {
        GlobalData::instance()->language = GlobalData::Language_SimplifiedChinese;
        FeedbackWdt::setRegionTree(nullptr);
        DialogAnswers::setScripted(false);
        DialogAnswers::clear();
        fixture.reset();
    }

    void builtWithRegionsAndLimits()
    {
        QVERIFY(start());
        FeedbackWdt form(fixture->database());
        // Opened on Beijing with its city; the provinces in the table's order.
        auto *provinces = child<QComboBox>(form, "feedbackProvince");
        QCOMPARE(provinces->count(), regions.size());
        QCOMPARE(itemTexts(provinces), QStringList(regions.keys()));
        QCOMPARE(provinces->currentText(), QStringLiteral("北京市"));
        auto *cities = child<QComboBox>(form, "feedbackCity");
        QCOMPARE(itemTexts(cities), QStringList{QStringLiteral("北京市")});
        QCOMPARE(cities->currentText(), QStringLiteral("北京市"));
        provinces->setCurrentText(QStringLiteral("江苏省"));
        QCOMPARE(cities->count(), 13);
        QCOMPARE(itemTexts(cities), QStringList(regions.value(QStringLiteral("江苏省")).keys()));
        provinces->setCurrentText(QStringLiteral("上海市"));
        QCOMPARE(cities->count(), 1);
        QCOMPARE(cities->currentText(), QStringLiteral("上海市"));
        auto *types = child<QComboBox>(form, "feedbackExceptionType");
        QCOMPARE(types->currentText(), QStringLiteral("新需求"));
        QCOMPARE(types->currentData().toString(), QStringLiteral("3"));

        auto *contact = child<QLineEdit>(form, "feedbackContact");
        type(contact, QStringLiteral("一二三四五六七八九十十一"));
        QCOMPARE(contact->text(), QStringLiteral("一二三四五六七八九十"));
        auto *phone = child<QLineEdit>(form, "feedbackPhone");
        type(phone, QStringLiteral("+86 1a3-4/5"));
        QCOMPARE(phone->text(), QStringLiteral("+86 13-4/5"));
        phone->clear();
        type(phone, QString(31, QLatin1Char('9')));
        QCOMPARE(phone->text(), QString(30, QLatin1Char('9')));
    }

    // The province and city lists follow the interface language (中文繁体 and
    // English from the region names the build puts beside the program); the
    // request sends the region table's own names.
    void regionsShownInTheInterfaceLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QStringList>("cities"); // the first ones of the list
        QTest::addColumn<QString>("shantou");
        // The table's order (the Chinese names' character codes); English
        // in the order of the names shown.
        QTest::newRow("中文简体") << 0 << "广东省" << QStringList{"东莞市", "中山市", "云浮市"}
                                  << "汕头市";
        QTest::newRow("中文繁体") << 1 << "廣東省" << QStringList{"東莞市", "中山市", "雲浮市"}
                                  << "汕頭市";
        QTest::newRow("English") << 2 << "Guangdong"
                                 << QStringList{"Chaozhou", "Dongguan", "Foshan"} << "Shantou";
    }
    void regionsShownInTheInterfaceLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, province);
        QFETCH(QStringList, cities);
        QFETCH(QString, shantou);
        QVERIFY(start());
        QVERIFY(copyRegionTables());
        GlobalData::instance()->language = language;
        FeedbackWdt form(fixture->database());
        auto *provinces = child<QComboBox>(form, "feedbackProvince");
        provinces->setCurrentIndex(provinces->findData(QStringLiteral("广东省")));
        QCOMPARE(provinces->currentText(), province);
        auto *cityList = child<QComboBox>(form, "feedbackCity");
        QCOMPARE(itemTexts(cityList).mid(0, cities.size()), cities);
        cityList->setCurrentIndex(cityList->findData(QStringLiteral("汕头市")));
        QCOMPARE(cityList->currentText(), shantou);

        submitAndCheckRegion(form, QStringLiteral("广东省"), QStringLiteral("汕头市"));
    }

    // The form opens on Beijing (北京市 in the shipped table) with its city
    // chosen, in every language, and sends what it shows; under English the
    // provinces follow their English names.
    void opensOnBeijing_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("beijing");
        QTest::addColumn<QString>("first"); // the first province of the list
        QTest::newRow("中文简体") << 0 << "北京市"
                                  << "上海市";
        QTest::newRow("中文繁体") << 1 << "北京市"
                                  << "上海市";
        QTest::newRow("English") << 2 << "Beijing"
                                 << "Anhui";
    }
    void opensOnBeijing()
    {
        QFETCH(int, language);
        QFETCH(QString, beijing);
        QFETCH(QString, first);
        QVERIFY(start());
        QVERIFY(copyRegionTables());
        GlobalData::instance()->language = language;
        FeedbackWdt form(fixture->database());
        auto *provinces = child<QComboBox>(form, "feedbackProvince");
        auto *cities = child<QComboBox>(form, "feedbackCity");
        QCOMPARE(provinces->currentText(), beijing);
        QCOMPARE(provinces->currentData().toString(), QStringLiteral("北京市"));
        QCOMPARE(cities->count(), 1);
        QCOMPARE(cities->currentText(), beijing);
        QCOMPARE(provinces->itemText(0), first);
        if (language == GlobalData::Language_English) {
            const QStringList shown = itemTexts(provinces);
            for (int i = 1; i < shown.size(); ++i)
                QVERIFY2(shown.at(i - 1).compare(shown.at(i), Qt::CaseInsensitive) < 0,
                         qPrintable(shown.at(i - 1) + QStringLiteral(" before ") + shown.at(i)));
        }

        submitAndCheckRegion(form, QStringLiteral("北京市"), QStringLiteral("北京市"));
    }

    // The result dialog shows its whole message in every language, clear of
    // its buttons.
    void resultMessageShownWhole_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("success");
        for (const int language : {0, 1, 2}) {
            const char *name = language == 0 ? "中文简体" : language == 1 ? "中文繁体" : "English";
            QTest::addRow("%s, sent", name) << language << true;
            QTest::addRow("%s, failed", name) << language << false;
        }
    }
    void resultMessageShownWhole()
    {
        QFETCH(int, language);
        QFETCH(bool, success);
        const ClientFontScope font;
        QVERIFY(start());
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        FeedbackWdt form(fixture->database());
        FeedbackResult result(success, &form);
        result.show();
        QVERIFY(QTest::qWaitForWindowExposed(&result));
        auto *text = result.findChild<QLabel *>("feedbackResultText");
        const QString expected =
            success ? QCoreApplication::translate(
                "FeedbackResult", "非常感谢您的反馈，我们将在2个工作日内联系你解决问题！")
                    : QCoreApplication::translate("FeedbackResult", "服务器忙，请稍后再试。");
        QCOMPARE(text->text(), expected);
        if (language == GlobalData::Language_English && success)
            QVERIFY(text->text().endsWith(QStringLiteral("within 2 working days!")));
        const QString cut =
            cutMessage(text, &result, result.findChild<QPushButton *>("feedbackResultFirst"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(result.grab().save(QStringLiteral("%1/feedback-result-%2-%3.png")
                                           .arg(dir)
                                           .arg(language)
                                           .arg(int(success))));
    }

    void requiredFields_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QString>("phone");
        QTest::newRow("no description") << QString() << "张三"
                                        << "13800000000";
        QTest::newRow("no contact") << "想要新功能" << QString() << "13800000000";
        QTest::newRow("no phone") << "想要新功能"
                                  << "张三" << QString();
    }
    void requiredFields()
    {
        QFETCH(QString, question);
        QFETCH(QString, contact);
        QFETCH(QString, phone);
        QVERIFY(start());
        FeedbackWdt form(fixture->database());
        fill(form, question, contact, phone);
        click(form, "feedbackSubmit");
        QCOMPARE(child<TooltipLabel>(form, "feedbackStatus")->text(),
                 QStringLiteral("全部不能为空!"));
        QVERIFY(form.isEnabled());
        QCoreApplication::processEvents();
        QVERIFY(feedbacks().isEmpty());
    }

    // Pictures chosen, the form sent, 完成 confirmed: the service got every
    // field and the archive, and the form is emptied except for the region.
    void submittedWithPictures()
    {
        QVERIFY(start());
        sUserInfo user;
        user.name = QStringLiteral("tester");
        user.password = QStringLiteral("tester123");
        user.login_status = true;
        user.curr_user = 1;
        user.userId = QStringLiteral("U-2001");
        QVERIFY(fixture->database()->saveUser(user));
        const QString a =
            fixture->appDir().write(QStringLiteral("pics/一.png"), QByteArray(3000, 'a'));
        const QString b =
            fixture->appDir().write(QStringLiteral("pics/two.png"), QByteArray(2000, 'b'));

        FeedbackWdt form(fixture->database());
        form.show();
        DialogAnswers::queueFileNames({a, b});
        click(form, "feedbackLoadPictures");
        QCOMPARE(form.pictureNames(), (QStringList{"一.png", "two.png"}));
        auto *names = child<QLabel>(form, "feedbackPictureNames");
        QCOMPARE(names->styleSheet(), QStringLiteral("QLabel{color:green;}"));
        QVERIFY(names->text().startsWith(QStringLiteral("一.png")));
        QVERIFY(!child<QLabel>(form, "feedbackPictureIcon")->pixmap(Qt::ReturnByValue).isNull());
        QFile archive(fixture->appDir().file(QStringLiteral("~tmp.zip")));
        QVERIFY(archive.open(QIODevice::ReadOnly));
        QCOMPARE(form.archiveBytes(), archive.readAll());

        fill(form, QStringLiteral("希望支持批量打印"), QStringLiteral("张三"),
             QStringLiteral("13800000000"));
        type(child<QLineEdit>(form, "feedbackEmail"), QStringLiteral("z@example.com"));
        answerResult("feedbackResultFirst");
        click(form, "feedbackSubmit");
        QVERIFY(!form.isEnabled());
        QTRY_COMPARE(resultTexts.size(), 1);
        QCOMPARE(resultTexts.first(),
                 QStringLiteral("非常感谢您的反馈，我们将在2个工作日内联系你解决问题！"));
        QVERIFY(form.isEnabled());

        QCOMPARE(feedbacks().size(), 1);
        const QJsonObject sent = feedbacks().first().toObject();
        QCOMPARE(sent.keys(), (QStringList{"city", "contacts", "contactsPhone", "creator", "email",
                                           "exceptionType", "pictures", "province", "question"}));
        QCOMPARE(sent.value("creator").toString(), QStringLiteral("U-2001"));
        QCOMPARE(sent.value("province").toString(), QStringLiteral("北京市"));
        QCOMPARE(sent.value("city").toString(), QStringLiteral("北京市"));
        QCOMPARE(sent.value("exceptionType").toString(), QStringLiteral("3"));
        QCOMPARE(sent.value("email").toString(), QStringLiteral("z@example.com"));
        QCOMPARE(sent.value("question").toString(), QStringLiteral("希望支持批量打印"));
        archive.seek(0);
        QCOMPARE(QByteArray::fromBase64(sent.value("pictures").toString().toLatin1()),
                 archive.readAll());
        QVERIFY(area().value("lastFeedback").toString().contains(QStringLiteral("\n    \"city\"")));

        // 完成 emptied the form; the region stays.
        QVERIFY(child<QTextEdit>(form, "feedbackQuestion")->toPlainText().isEmpty());
        QVERIFY(child<QLineEdit>(form, "feedbackContact")->text().isEmpty());
        QVERIFY(child<QLineEdit>(form, "feedbackEmail")->text().isEmpty());
        QVERIFY(names->text().isEmpty());
        QVERIFY(form.archiveBytes().isEmpty());
        QVERIFY(form.pictureNames().isEmpty());
        QCOMPARE(child<QComboBox>(form, "feedbackCity")->currentText(), QStringLiteral("北京市"));
    }

    // 16 pictures are refused in red and a cancelled dialog drops the earlier
    // choice: the submission then carries no pictures.
    void refusedAndCancelledChoices()
    {
        QVERIFY(start());
        QStringList sixteen;
        for (int i = 0; i < 16; ++i)
            sixteen << fixture->appDir().write(QStringLiteral("p%1.png").arg(i), "x");
        FeedbackWdt form(fixture->database());
        auto *names = child<QLabel>(form, "feedbackPictureNames");

        DialogAnswers::queueFileNames(sixteen);
        click(form, "feedbackLoadPictures");
        QCOMPARE(names->text(), QStringLiteral("图片不超过15张!"));
        QCOMPARE(names->styleSheet(), QStringLiteral("QLabel{color:red;}"));
        QVERIFY(form.archiveBytes().isEmpty());

        DialogAnswers::queueFileNames(sixteen.mid(0, 15));
        click(form, "feedbackLoadPictures");
        QCOMPARE(form.pictureNames().size(), 15);
        QVERIFY(!form.archiveBytes().isEmpty());

        DialogAnswers::queueFileNames({});
        click(form, "feedbackLoadPictures");
        QVERIFY(form.pictureNames().isEmpty());
        QVERIFY(form.archiveBytes().isEmpty());

        fill(form, QStringLiteral("问题"), QStringLiteral("李四"), QStringLiteral("123"));
        answerResult("feedbackResultFirst");
        click(form, "feedbackSubmit");
        QTRY_COMPARE(resultTexts.size(), 1);
        QCOMPARE(feedbacks().first().toObject().value("pictures"), QJsonValue(QString()));
    }

    // A lower-case "success" without message is a failure: 重新提交 sends the
    // same content again; 返回 only closes.
    void failureOffersResubmit()
    {
        QVERIFY(start());
        area().insert("feedbackReply", QJsonObject{{"status", "success"}});
        FeedbackWdt form(fixture->database());
        fill(form, QStringLiteral("再试一次"), QStringLiteral("王五"), QStringLiteral("139"));
        answerResult("feedbackResultResubmit");
        answerResult("feedbackResultFirst");
        click(form, "feedbackSubmit");
        QTRY_COMPARE(resultTexts.size(), 2);
        QCOMPARE(resultTexts.first(), QStringLiteral("服务器忙，请稍后再试。"));
        QCOMPARE(feedbacks().size(), 2);
        QCOMPARE(feedbacks().at(1), feedbacks().at(0));
        QCOMPARE(feedbacks().at(1).toObject().value("question").toString(),
                 QStringLiteral("再试一次"));
        // The failure kept the form's content.
        QCOMPARE(child<QLineEdit>(form, "feedbackContact")->text(), QStringLiteral("王五"));
        QVERIFY(form.isEnabled());
    }

    // A time-out stored as text reads as 0 ms: 超时! at once and the form is
    // usable again, while the request goes on and its reply is still shown.
    void timeOutEnablesTheForm()
    {
        QVERIFY(start(QJsonObject{{"feedback_timeout", "20000"}}));
        FeedbackWdt form(fixture->database());
        fill(form, QStringLiteral("问题"), QStringLiteral("周七"), QStringLiteral("2"));
        answerResult("feedbackResultFirst");
        click(form, "feedbackSubmit");
        QVERIFY(!form.isEnabled());
        auto *status = child<TooltipLabel>(form, "feedbackStatus");
        QTRY_COMPARE(status->text(), QStringLiteral("超时!"));
        QVERIFY(form.isEnabled());
        QTRY_COMPARE(resultTexts.size(), 1);
        QCOMPARE(feedbacks().size(), 1);
    }

    void unansweredFeedbackIsNotSentAgainBlind_data()
    {
        QTest::addColumn<SandboxFault>("fault");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("status");
        // the service took the feedback; a proxy between left an empty object
        QTest::newRow("answered with an empty obj")
            << SandboxFault::rawBody(R"({"obj":{}})")
            << QStringLiteral("服务器的应答无法识别，反馈可能已经提交，请勿重复提交。") << QString();
        // the service took it and the connection closed before the answer
        QTest::newRow("answer lost") << SandboxFault::dropConnection() << QString()
                                     << QStringLiteral("网络连接失败!");
    }

    // A feedback the service may have taken is told so; a further 提交 asks
    // first, and sends again only when the clerk says so.
    void unansweredFeedbackIsNotSentAgainBlind()
    {
        QFETCH(SandboxFault, fault);
        QFETCH(QString, box);
        QFETCH(QString, status);
        QVERIFY(start());
        DialogAnswers::setScripted(true);
        DialogAnswers::clear();
        fixture->gateway().setFault(FeedbackWdt::requestPath(), fault.times(1));
        FeedbackWdt form(fixture->database());
        fill(form, QStringLiteral("希望支持按客户导出"), QStringLiteral("孙八"),
             QStringLiteral("13900000000"));
        if (!box.isEmpty())
            DialogAnswers::queueMessageBox(0);
        click(form, "feedbackSubmit");
        QTRY_VERIFY(form.isEnabled());
        QCOMPARE(feedbacks().size(), 1);
        auto *statusLabel = child<TooltipLabel>(form, "feedbackStatus");
        if (!box.isEmpty()) {
            QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
            QCOMPARE(DialogAnswers::shownBoxes().first().text, box);
        } else {
            QCOMPARE(statusLabel->text(), status);
            QVERIFY(DialogAnswers::shownBoxes().isEmpty());
        }
        QVERIFY(resultTexts.isEmpty());
        // the form keeps its content
        QCOMPARE(child<QLineEdit>(form, "feedbackContact")->text(), QStringLiteral("孙八"));

        // 提交 again: asked first; a stray Enter sends nothing
        DialogAnswers::clear();
        DialogAnswers::queueEnter();
        click(form, "feedbackSubmit");
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("上次提交的反馈未得到服务器确认，可能已经提交。确定要再次提交吗？"));
        QCOMPARE(DialogAnswers::shownBoxes().first().enterAnswer, 0);
        QVERIFY(form.isEnabled());
        QTest::qWait(50);
        QCOMPARE(fixture->gateway().requestCount(FeedbackWdt::requestPath()), 1);

        // 确定 sends it; its answer settles the question
        DialogAnswers::queueMessageBox(1);
        answerResult("feedbackResultFirst");
        click(form, "feedbackSubmit");
        QTRY_COMPARE(resultTexts.size(), 1);
        QCOMPARE(feedbacks().size(), 2);
        QCOMPARE(DialogAnswers::shownBoxes().size(), 2);
        // the form is empty after 完成; a new feedback goes without a question
        fill(form, QStringLiteral("另一个需求"), QStringLiteral("孙八"), QStringLiteral("139"));
        answerResult("feedbackResultFirst");
        click(form, "feedbackSubmit");
        QTRY_COMPARE(resultTexts.size(), 2);
        QCOMPARE(feedbacks().size(), 3);
        QCOMPARE(DialogAnswers::shownBoxes().size(), 2);
    }

    void failureMessageShownInForm()
    {
        QVERIFY(start());
        area().insert("feedbackReply",
                      QJsonObject{{"status", "FAIL"}, {"message", QStringLiteral("手机号有误")}});
        FeedbackWdt form(fixture->database());
        fill(form, QStringLiteral("问题"), QStringLiteral("赵六"), QStringLiteral("1"));
        click(form, "feedbackSubmit");
        auto *status = child<TooltipLabel>(form, "feedbackStatus");
        QTRY_COMPARE(status->text(), QStringLiteral("手机号有误"));
        QVERIFY(form.isEnabled());
        QVERIFY(resultTexts.isEmpty());
    }
};

NQP_TEST_MAIN(TestFeedbackWdt)
#include "tst_feedbackwdt.moc"
