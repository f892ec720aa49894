// The print-template page as a clerk uses it, against the sandbox gateway over
// HTTPS on a temp encrypted user file: the start-up list, paging, creating
// and editing through the form with the name checks, setting the default,
// deleting on the server, locally and refused, and the limit of 20.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "support/CardFixture.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/ItemDelegates.h"
#include "common/widgets/TabAndPopup.h"
#include "common/widgets/PageJumper.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookView.h"
#include "settings/printtemplate/PrintTemplateSync.h"
#include "settings/printtemplate/PrintTemplateTypes.h"
#include "settings/printtemplate/TemplatePrintBill.h"
#include "settings/printtemplate/create_template_print_bill.h"

using namespace PrintTemplateSync;

namespace {

// Key of the gateway state whose "lists" array holds the server's templates.
const QString kArea = QStringLiteral("printTemplates");
// Has to equal the name of template 1_1 that the gateway starts with, because tests that use the
// initial list expect this name too.
const QString kParentName = QStringLiteral("母账号模板");

QString bitsText(const QBitArray &bits)
{
    // Gives the comma-separated form in which the page sends "template": bits 1, 0, 1 become
    // "1,0,1", and an empty array becomes an empty string.
    QStringList parts;
    for (int i = 0; i < bits.size(); ++i)
        parts << (bits.testBit(i) ? QStringLiteral("1") : QStringLiteral("0"));
    return parts.join(QLatin1Char(','));
}

// One template of the gateway's list.
QJsonObject serverTemplate(const QString &id, const QString &name, bool isDefault = false,
                           const QString &type = QStringLiteral("5"))
{
    // The flag is a number while the other values are strings. The note is built from the name, so
    // "自有" is expected to show the remark "备注自有". The "remark" field is a separate value that the
    // form does not show as its remark.
    return QJsonObject{{"seqId", id},
                       {"templateKey", name},
                       {"template", bitsText(defaultHideBits())},
                       {"remark", "易碎"},
                       {"createTime", "1700000000000"},
                       {"templateType", type},
                       {"isDefault", isDefault ? 1 : 0},
                       {"templateRemark", QStringLiteral("备注") + name},
                       {"showPhoneUserNames", ""},
                       {"customprint2", ""},
                       {"customprint3", ""}};
}

QStringList boxTexts()
{
    // Texts in the order the boxes appeared. Tests compare the whole list, so an unexpected extra
    // box fails them as well as a missing one.
    QStringList out;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        out << box.text;
    return out;
}

} // namespace

// Each test gets a fresh gateway, database and page from init(). The usual path is: set the
// server's list, run startupList(), act on the page through mouse and keyboard, then compare the
// four views of the result: boxTexts(), stored(), listed() and serverRows(). Box answers must be
// queued before the action that opens the box.
class PrintTemplatePageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CardFixture> m_f;
    // Works on the database of m_f, so it is declared after it and reset before it.
    std::unique_ptr<TemplatePrintBill> m_page;

    // A copy of the array: appending to it changes nothing on the gateway until it is handed to
    // setServerLists().
    QJsonArray serverLists() { return m_f->gateway().state(kArea).value("lists").toArray(); }

    void setServerLists(const QJsonArray &lists)
    {
        // Replaces the whole list, so a test that wants to keep the parent's template has to
        // include it.
        m_f->gateway().state(kArea).insert("lists", lists);
    }

    // id|name|is_default of every server template, in list order.
    QStringList serverRows()
    {
        QStringList out;
        for (const QJsonValue &v : serverLists()) {
            const QJsonObject o = v.toObject();
            out << QStringList{o.value("seqId").toString(), o.value("templateKey").toString(),
                               QString::number(o.value("isDefault").toInt())}
                       .join(QLatin1Char('|'));
        }
        return out;
    }

    // template_id|template_name|is_default of every stored row, in seq_id order.
    QStringList stored()
    {
        QStringList out;
        // Columns used: 4 is the server id, 1 the name, 5 the default flag. A row made here
        // without a server id gives an empty first part, as in "|草稿|0".
        for (const QList<QVariant> &row : m_f->database()->enabledPrintTemplates())
            out << QStringList{row.at(4).toString(), row.at(1).toString(), row.at(5).toString()}
                       .join(QLatin1Char('|'));
        return out;
    }

    // name|default mark of every listed row, over all pages.
    QStringList listed()
    {
        QStringList out;
        // Read from the model and not from the table view, which holds just the rows of the page
        // on show.
        AddressBookModel *model = m_page->rowModel();
        for (int i = 0; i < model->totalRows(); ++i)
            out << model->rowValues(i).value(0).toString() + (model->rowItem(i)->isDefault ? "|默认" : "");
        return out;
    }

    QJsonObject fetchServerList()
    {
        // A separate request object, so this download does not touch the page's own one that
        // answered() watches. A failed request gives an empty object, which startupList() then
        // rejects for lack of "success".
        HttpCommObject http;
        if (http.sendRequestSync(GlobalData::hostUrl() + listPath(), QByteArray(), false) != 1)
            return {};
        return QJsonDocument::fromJson(http.replyData()).object();
    }

    // The start-up download: the f30 reply over HTTPS, forwarded to the page.
    void startupList()
    {
        const QJsonObject reply = fetchServerList();
        // A failed check in a helper leaves the helper but not the calling test, which goes on and
        // reports further mismatches.
        QVERIFY(reply.value("success").toBool());
        GlobalData::instance()->forwardPrintTemplates(reply);
    }

    // Runs an action that sends one request of the page and waits for its reply.
    bool answered(const std::function<void()> &action)
    {
        // The spies exist before the action runs, so a reply that comes in during it is counted
        // too. True means that the request ended, by an answer or a network error; it does not
        // mean success.
        QSignalSpy finished(m_page->requestObject, &HttpCommObject::finishedNetWork);
        QSignalSpy failed(m_page->requestObject, &HttpCommObject::netWorkError);
        action();
        return QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 20000);
    }

    QTableView *table() { return m_page->findChild<AddressBookView *>()->table(); }

    // Clicks button (0 "预览", 1 "编辑", 2 "设为默认") of a row on the shown page.
    void clickOperation(int rowOnPage, int button)
    {
        QTableView *view = table();
        // Column 4 is the operation column; its buttons are drawn by the delegate and are not
        // widgets that could be found by name.
        const QModelIndex index = view->model()->index(rowOnPage, 4);
        QVERIFY(index.isValid());
        auto *delegate = qobject_cast<btn_list_delegate *>(view->itemDelegateForColumn(4));
        QVERIFY(delegate);
        // Scrolling comes before visualRect(), because the rectangle depends on the scroll
        // position and the click has to fall inside the viewport.
        view->scrollTo(index);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(index);
        // The delegate is asked for its own layout, so the test does not repeat button widths or
        // gaps.
        const QVector<QRect> rects = delegate->buttonRects(option, index);
        QCOMPARE(rects.size(), 3);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rects.at(button).center());
    }

    QPoint cellCentre(int rowOnPage, int column)
    {
        QTableView *view = table();
        const QModelIndex index = view->model()->index(rowOnPage, column);
        view->scrollTo(index);
        return view->visualRect(index).center();
    }

    // A point of the operation cell that no button covers.
    QPoint besideTheButtons(int rowOnPage)
    {
        QTableView *view = table();
        const QModelIndex index = view->model()->index(rowOnPage, 4);
        auto *delegate = qobject_cast<btn_list_delegate *>(view->itemDelegateForColumn(4));
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(index);
        const QVector<QRect> rects = delegate ? delegate->buttonRects(option, index) : QVector<QRect>();
        // Walks the middle line of the cell pixel by pixel and takes the first point outside the
        // button rectangles. If the buttons left no gap the result is a null point, which the
        // caller must check.
        for (int x = option.rect.left() + 1; x < option.rect.right(); ++x) {
            const QPoint p(x, option.rect.center().y());
            if (std::none_of(rects.begin(), rects.end(), [&](const QRect &r) { return r.contains(p); }))
                return p;
        }
        return {};
    }

    void checkRow(int rowOnPage)
    {
        // Column 0 holds the check mark. The row counts from the top of the shown page.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cellCentre(rowOnPage, 0));
    }

    int rowOfName(const QString &name)
    {
        AddressBookModel *model = m_page->rowModel();
        // Searches all pages, so the result equals a row on the page just while the first page is
        // shown. Gives -1 for an unknown name.
        for (int i = 0; i < model->totalRows(); ++i)
            if (model->rowValues(i).value(0).toString() == name)
                return i;
        return -1;
    }

    void clickButton(QPushButton *button)
    {
        // A click on a hidden button would go nowhere, so its visibility is checked first.
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void typeInto(QWidget *edit, const QString &text)
    {
        auto *line = qobject_cast<QLineEdit *>(edit);
        QVERIFY(line);
        // The old text has to go first, since a committed string is inserted at the cursor and
        // would be added to it.
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        // Chinese comes from the input method as a committed string
        QInputMethodEvent input;
        input.setCommitString(text);
        QApplication::sendEvent(line, &input);
        // Catches a field that shortened or rejected part of the text, which would make later
        // comparisons misleading.
        QCOMPARE(line->text(), text);
    }

    // Closes an open form by its Back button, answering "取消" to the save question.
    void backOut()
    {
        create_template_print_bill *dialog = m_page->dialog();
        QVERIFY(dialog);
        // Queued before the click because the question is asked while the click is being handled.
        // 0 stands for "取消" and 1 for "确定" throughout these tests.
        DialogAnswers::queueMessageBox(0);
        clickButton(dialog->backButton());
        QVERIFY(!m_page->dialog());
    }

private slots:
    void init()
    {
        // The fixture comes first because the page takes its database. Scripted answers are on
        // before the page exists, so no box can wait for a person.
        m_f.reset(new CardFixture);
        QVERIFY(m_f->isValid());
        DialogAnswers::setScripted(true);
        m_page.reset(new TemplatePrintBill(m_f->database()));
        m_page->initTable();
        m_page->resize(1100, 760);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    void cleanup()
    {
        // a form still open asks whether to save when the page goes
        if (m_page && m_page->dialog())
            DialogAnswers::queueMessageBox(0);
        // The page goes before the fixture whose database it was given.
        m_page.reset();
        m_f.reset();
    }

    // The page exists before the start-up downloads: their list is stored and listed.
    void startupListIsStoredAndListed()
    {
        QVERIFY(listed().isEmpty());
        // serverLists() already holds the parent's template, so three rows are expected, with the
        // parent's first.
        setServerLists(serverLists() << serverTemplate("100", "自有一") << serverTemplate("101", "自有二"));
        startupList();
        QCOMPARE(stored(), (QStringList{"1_1|母账号模板|1", "100|自有一|0", "101|自有二|0"}));
        QCOMPARE(listed(), (QStringList{"母账号模板|默认", "自有一", "自有二"}));
        // Table columns are one ahead of rowValues() because of the check column: name is value 0
        // and column 1, the remark is value 2 and column 3.
        QCOMPARE(table()->model()->index(1, 2).data().toString(), templateTypeName(5));
        QCOMPARE(table()->model()->index(1, 3).data().toString(), QStringLiteral("备注自有一"));
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    }

    // A page shown over an empty list reads the table again each time.
    void showingAnEmptyPageReadsTheTable()
    {
        QVERIFY(listed().isEmpty());
        PrintTemplateRecord record;
        record.templateName = QStringLiteral("本地");
        record.templateType = QStringLiteral("6");
        record.hideBits = defaultHideBits();
        record.hideInfo = encodeHideBits(record.hideBits);
        // Written behind the page's back, so the row can be listed solely because showing the page
        // reads the table again.
        QVERIFY(m_f->database()->insertPrintTemplate(record));
        m_page->hide();
        m_page->show();
        QCOMPARE(listed(), QStringList{"本地"});
        QCOMPARE(table()->model()->index(0, 2).data().toString(), templateTypeName(6));
    }

    // 23 templates: two pages; buttons and double clicks on the second page
    // reach the rows of that page.
    void rowsOnTheSecondPage()
    {
        QJsonArray lists = serverLists();
        // With the parent's template at position 0, template i stands at position i, and the
        // two-digit names make the expected row easy to read. 23 rows split into 20 and 3.
        for (int i = 1; i <= 22; ++i)
            lists << serverTemplate(QString::number(200 + i), QStringLiteral("模板%1").arg(i, 2, 10, QLatin1Char('0')));
        setServerLists(lists);
        startupList();
        PageJumper *pager = m_page->findChild<PageJumper *>();
        QCOMPARE(pager->totalPages(), 2u);
        QCOMPARE(table()->model()->rowCount(), 20);
        clickButton(pager->findChild<QPushButton *>("nextButton"));
        QCOMPARE(table()->model()->rowCount(), 3);
        // Row 0 of the second page is position 20 overall.
        QCOMPARE(table()->model()->index(0, 1).data().toString(), QStringLiteral("模板20"));

        // Position 21 overall. If the page offset were ignored, the form would open on the second
        // row of the first page.
        clickOperation(1, 1);
        QVERIFY(m_page->dialog());
        QCOMPARE(m_page->dialog()->nameEdit()->text(), QStringLiteral("模板21"));
        backOut();

        // the check and operation columns open nothing on a double click
        for (const QPoint &point : {cellCentre(2, 0), besideTheButtons(2)}) {
            // Guards against a null point from besideTheButtons(), with which the double click
            // would test nothing.
            QVERIFY(!point.isNull());
            QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, point);
            QVERIFY(!m_page->dialog());
        }
        // The double click on the check column must not leave the row checked, or the deletion
        // below would start from a wrong selection.
        QVERIFY(m_page->rowModel()->checkedIds().isEmpty());
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, cellCentre(2, 3));
        QVERIFY(m_page->dialog());
        QCOMPARE(m_page->dialog()->nameEdit()->text(), QStringLiteral("模板22"));
        backOut();

        // deleting the second page's rows leaves one page, shown in full
        DialogAnswers::clear();
        // The rows of the second page, templates 20 to 22.
        for (int row = 0; row < 3; ++row)
            checkRow(row);
        DialogAnswers::queueMessageBox(1);
        QVERIFY(answered([&] { clickButton(m_page->deleteButton()); }));
        QCOMPARE(boxTexts(), QStringList{"是否确认删除选中的3条数据？"});
        QCOMPARE(m_page->rowModel()->totalRows(), 20);
        QCOMPARE(pager->totalPages(), 1u);
        // The page that was shown no longer exists, so the pager has to fall back to the first
        // one.
        QCOMPARE(pager->currentPage(), 0u);
        QCOMPARE(table()->verticalHeader()->count(), 20);
        QCOMPARE(table()->model()->index(19, 1).data().toString(), QStringLiteral("模板19"));

        // The preview covers the page and closes on a click. The wait is there because it need not
        // be gone when the click returns.
        clickOperation(2, 0);
        QVERIFY(m_page->preview());
        QCOMPARE(m_page->preview()->size(), m_page->size());
        QTest::mouseClick(m_page->preview(), Qt::LeftButton);
        QTRY_VERIFY(!m_page->preview());
    }

    void limitOfTwenty_data()
    {
        QTest::addColumn<int>("ownTemplates");
        QTest::addColumn<bool>("opens");
        // Own templates plus the parent's: 18 + 1 = 19 still leaves room for a twentieth, 19 + 1 =
        // 20 does not.
        QTest::newRow("19 with the parent's") << 18 << true;
        QTest::newRow("20 with the parent's") << 19 << false;
        // The server may send more than the limit. The check has to refuse above 20 as well, not
        // just at exactly 20.
        QTest::newRow("23 with the parent's") << 22 << false;
    }

    void limitOfTwenty()
    {
        QFETCH(int, ownTemplates);
        QFETCH(bool, opens);
        QJsonArray lists = serverLists();
        for (int i = 0; i < ownTemplates; ++i)
            lists << serverTemplate(QString::number(200 + i), QStringLiteral("模板%1").arg(i));
        setServerLists(lists);
        startupList();
        // An answer is queued just for the rows that expect a box, so none is left over when the
        // form opens.
        if (!opens)
            DialogAnswers::queueMessageBox(0);
        clickButton(m_page->newButton());
        QCOMPARE(m_page->dialog() != nullptr, opens);
        QCOMPARE(boxTexts(), opens ? QStringList() : QStringList{"面单打印模板不能超过20个!"});
        if (opens) {
            // The form is laid over the whole page. Mode 0 is a new template; the edit test
            // expects 1.
            QCOMPARE(m_page->dialog()->geometry(), m_page->rect());
            QCOMPARE(m_page->dialog()->editMode, 0);
        }
    }

    // A new template typed into the form goes to the gateway, then into the
    // table and the list; the form closes on the server's id.
    void addFromTheForm()
    {
        startupList();
        clickButton(m_page->newButton());
        create_template_print_bill *dialog = m_page->dialog();
        QVERIFY(dialog);
        typeInto(dialog->nameEdit(), QStringLiteral("新模板"));
        typeInto(dialog->remarkEdit(), QStringLiteral("仓库用"));
        // "Yes" makes the new template the default, which is why the parent's template loses its
        // mark in all three lists below.
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        QVERIFY(answered([&] { clickButton(dialog->okButton()); }));
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
        QVERIFY(!m_page->dialog());

        const QJsonArray body = QJsonDocument::fromJson(m_f->gateway().lastRequest(addPath()).body).array();
        // An add goes out as an array with one object, while an update is sent as a plain object.
        QCOMPARE(body.size(), 1);
        const QJsonObject sent = body.at(0).toObject();
        // With one template stored, the new one is numbered 2. It carries no seqId, because the
        // id, here 100, is given by the gateway.
        QCOMPARE(sent.value("seqNum").toString(), QStringLiteral("2"));
        QVERIFY(!sent.contains("seqId"));
        QCOMPARE(sent.value("templateKey").toString(), QStringLiteral("新模板"));
        QCOMPARE(sent.value("templateRemark").toString(), QStringLiteral("仓库用"));
        // The test picks no type, so this is the one the form starts with.
        QCOMPARE(sent.value("templateType").toString(), QStringLiteral("4"));
        QCOMPARE(sent.value("template").toString(), bitsText(defaultHideBits()));
        QCOMPARE(sent.value("isDefault").toInt(), 1);

        QCOMPARE(stored(), (QStringList{"1_1|母账号模板|0", "100|新模板|1"}));
        QCOMPARE(listed(), (QStringList{"母账号模板", "新模板|默认"}));
        QCOMPARE(serverRows(), (QStringList{"1_1|母账号模板|0", "100|新模板|1"}));
        QCOMPARE(table()->model()->index(1, 2).data().toString(), templateTypeName(4));
    }

    // 新建 whose answer is lost after the gateway made the template: the
    // gateway's list is read at once, the template is stored and listed as
    // the default the gateway made it, the form closes, and the clerk is
    // told. The next login's list changes nothing and says nothing.
    void unansweredAddFromTheForm()
    {
        startupList();
        // The gateway carries out the add and then drops the connection, once. Later requests are
        // answered normally, so the list can be read straight afterwards.
        m_f->gateway().setFault(addPath(), SandboxFault::dropConnection().times(1));
        clickButton(m_page->newButton());
        create_template_print_bill *dialog = m_page->dialog();
        QVERIFY(dialog);
        typeInto(dialog->nameEdit(), QStringLiteral("新模板"));
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        DialogAnswers::queueMessageBox(0);
        QVERIFY(answered([&] { clickButton(dialog->okButton()); }));
        // answered() returns at the network error of the add, but the box appears after the list
        // has been read, so it needs a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts().size(), 1, 10000);
        QCOMPARE(boxTexts(),
                 QStringList{"新建模板“新模板”未收到服务器应答。\n经向服务器核对，该模板已经新建，"
                             "已保存到本机。\n当前默认模板：“新模板”。"});
        QVERIFY(!m_page->dialog());
        // One add in total: the template was found in the list and not sent a second time.
        QCOMPARE(m_f->gateway().requestCount(addPath()), 1);
        QCOMPARE(stored(), (QStringList{"1_1|母账号模板|0", "100|新模板|1"}));
        QCOMPARE(listed(), (QStringList{"母账号模板", "新模板|默认"}));

        startupList();
        // Still one box. The default is already stored as the server has it, so the login list has
        // no change to announce.
        QCOMPARE(boxTexts().size(), 1);
        QCOMPARE(stored(), (QStringList{"1_1|母账号模板|0", "100|新模板|1"}));
    }

    // The list cannot be read either: the form stays with what the clerk
    // typed; its next 确定 reads the list instead of sending the add again.
    void unsettledAddIsReadBeforeAnotherTry()
    {
        startupList();
        m_f->gateway().setFault(addPath(), SandboxFault::dropConnection().times(1));
        // Both faults fire once: the add and the first list request fail, and the second list
        // request succeeds.
        m_f->gateway().setFault(listPath(), SandboxFault::httpStatus(500).times(1));
        clickButton(m_page->newButton());
        create_template_print_bill *dialog = m_page->dialog();
        typeInto(dialog->nameEdit(), QStringLiteral("新模板"));
        // Not the default this time, so the closing message must name the parent's template as the
        // current one.
        QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
        DialogAnswers::queueMessageBox(0);
        QVERIFY(answered([&] { clickButton(dialog->okButton()); }));
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts().size(), 1, 10000);
        QCOMPARE(boxTexts().last(),
                 QStringLiteral("新建模板“新模板”未收到服务器应答，向服务器核对也未成功，该模板可能已经新建。\n"
                                "再次提交时将先向服务器核对，不会重复新建。"));
        // The same form object, not a new one, so the typed values are still there for the second
        // try.
        QCOMPARE(m_page->dialog(), dialog);
        QCOMPARE(stored(), QStringList{"1_1|母账号模板|1"});

        DialogAnswers::queueMessageBox(0);
        // The request awaited here is the list. The count of adds checked below stays at 1.
        QVERIFY(answered([&] { clickButton(dialog->okButton()); }));
        QTRY_COMPARE_WITH_TIMEOUT(boxTexts().size(), 2, 10000);
        QCOMPARE(boxTexts().last(),
                 QStringLiteral("新建模板“新模板”未收到服务器应答。\n经向服务器核对，该模板已经新建，"
                                "已保存到本机。\n当前默认模板：“母账号模板”。"));
        QCOMPARE(m_f->gateway().requestCount(addPath()), 1);
        QVERIFY(!m_page->dialog());
        QCOMPARE(stored(), (QStringList{"1_1|母账号模板|1", "100|新模板|0"}));
        QCOMPARE(listed(), (QStringList{"母账号模板|默认", "新模板"}));
    }

    void settlingMessageShownWhole_data()
    {
        QTest::addColumn<bool>("listFails");
        QTest::newRow("made, with the default") << false;
        QTest::newRow("the list failed too") << true;
    }

    // The box that tells what the list said, as it opens on the screen: its
    // text is laid out whole inside it.
    void settlingMessageShownWhole()
    {
        QFETCH(bool, listFails);
        startupList();
        m_f->gateway().setFault(addPath(), SandboxFault::dropConnection().times(1));
        if (listFails)
            m_f->gateway().setFault(listPath(), SandboxFault::httpStatus(500).times(1));
        clickButton(m_page->newButton());
        create_template_print_bill *dialog = m_page->dialog();
        // A longer name than in the other tests, to make the text of the box wider.
        typeInto(dialog->nameEdit(), QStringLiteral("华东仓库发货专用模板"));
        QString shown;
        QString cut;
        QTimer poll;
        poll.setInterval(20);
        // The box is looked at from a timer because it is modal and the code that opens it may not
        // return until it is closed.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<message_box *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Stopped before anything else, so a second tick cannot inspect the box again while it
            // is closing.
            poll.stop();
            QLabel *text = box->textLabel;
            shown = text->text();
            // A wrapping label is measured by the height it needs at its present width, any other
            // by its size hint, whose width then has to fit too.
            const int needed = text->wordWrap() ? text->heightForWidth(text->width())
                                                : text->sizeHint().height();
            if (needed > text->height() || (!text->wordWrap() && text->sizeHint().width() > text->width()))
                cut = QStringLiteral("needs %1 px in %2 x %3").arg(needed).arg(text->width()).arg(text->height());
            else if (!box->rect().contains(QRect(text->mapTo(box, QPoint()), text->size())))
                cut = QStringLiteral("outside the box");
            // Pictures are saved just when this environment variable names a directory; a normal
            // run writes nothing.
            const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                box->grab().save(dir + (listFails ? "/template-settle-failed.png" : "/template-settle-made.png"));
            QTest::mouseClick(box->cancelButton, Qt::LeftButton);
        });
        // Real boxes are needed here, since a scripted answer would replace the window being
        // measured. The timer has to run before the click that leads to the box.
        DialogAnswers::setScripted(false);
        poll.start();
        clickButton(dialog->okButton());
        const bool answered = QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000);
        // Switched back before the checks, because a failing QVERIFY leaves the test at once and
        // would keep scripting off.
        DialogAnswers::setScripted(true);
        QVERIFY(answered);
        QVERIFY(shown.startsWith(QStringLiteral("新建模板“华东仓库发货专用模板”未收到服务器应答")));
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    void loginListWithAnotherDefault_data()
    {
        QTest::addColumn<bool>("storedBefore");
        QTest::addColumn<QString>("serverDefault");
        QTest::addColumn<QStringList>("messages");
        // Nothing was stored before, so there is no earlier default whose change could surprise
        // the clerk.
        QTest::newRow("first login here") << false << QStringLiteral("101") << QStringList();
        QTest::newRow("the same default") << true << QStringLiteral("1_1") << QStringList();
        QTest::newRow("another stored template")
            << true << QStringLiteral("100")
            << QStringList{"服务器上的默认面单打印模板为“自有”，本机已随之更改，打印面单将使用该模板。"};
        // The new default arrives in the same list as the template itself, so its name has to come
        // from the download.
        QTest::newRow("a template not stored here")
            << true << QStringLiteral("101")
            << QStringList{"服务器上的默认面单打印模板为“新来的”，本机已随之更改，打印面单将使用该模板。"};
    }

    // The list of a later login makes another template the default (an add
    // whose answer never came, another login's change): labels print with
    // it, so the clerk is told.
    void loginListWithAnotherDefault()
    {
        QFETCH(bool, storedBefore);
        QFETCH(QString, serverDefault);
        QFETCH(QStringList, messages);
        setServerLists(QJsonArray{serverTemplate("1_1", kParentName, true, "4"),
                                  serverTemplate("100", "自有")});
        // This first list makes the parent's template the stored default; without it the second
        // list counts as the first one here.
        if (storedBefore)
            startupList();
        // Exactly one of the three carries the mark in each row of the data.
        setServerLists(QJsonArray{serverTemplate("1_1", kParentName, serverDefault == "1_1", "4"),
                                  serverTemplate("100", "自有", serverDefault == "100"),
                                  serverTemplate("101", "新来的", serverDefault == "101")});
        // One answer per expected box. An empty list queues nothing.
        for (int i = 0; i < messages.size(); ++i)
            DialogAnswers::queueMessageBox(0);
        startupList();
        QCOMPARE(boxTexts(), messages);
        const QString defaultName = serverDefault == "1_1"  ? kParentName
                                    : serverDefault == "100" ? QStringLiteral("自有")
                                                             : QStringLiteral("新来的");
        // Checked in the silent cases too: the default follows the server whether or not a message
        // is shown.
        QVERIFY2(listed().contains(defaultName + QStringLiteral("|默认")), qPrintable(listed().join(',')));
    }

    void addWithTakenNameIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("the parent's name") << kParentName;
        QTest::newRow("an own name") << QStringLiteral("自有");
    }

    // A name already stored is refused before anything is sent; the form stays.
    void addWithTakenNameIsRefused()
    {
        QFETCH(QString, name);
        setServerLists(serverLists() << serverTemplate("100", "自有"));
        startupList();
        clickButton(m_page->newButton());
        create_template_print_bill *dialog = m_page->dialog();
        typeInto(dialog->nameEdit(), name);
        // The refusal happens inside the click on "确定", so there is no reply to wait for and
        // answered() would run into its timeout.
        DialogAnswers::queueMessageBox(0);
        clickButton(dialog->okButton());
        QCOMPARE(boxTexts(), QStringList{"新建的面单打印模板名称已存在，请检查后重试"});
        QCOMPARE(m_f->gateway().requestCount(addPath()), 0);
        QCOMPARE(m_page->dialog(), dialog);
        QCOMPARE(stored(), (QStringList{"1_1|母账号模板|1", "100|自有|0"}));
    }

    void editNameChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("storedAfter");
        // The name is found in the table, but on the row being edited, so it must not count as
        // taken.
        QTest::newRow("name kept") << QStringLiteral("自有") << QString()
                                   << QStringList{"1_1|母账号模板|1", "100|自有|0", "101|其他|0"};
        QTest::newRow("new name") << QStringLiteral("改名") << QString()
                                  << QStringList{"1_1|母账号模板|1", "100|改名|0", "101|其他|0"};
        QTest::newRow("another row's name")
            << QStringLiteral("其他") << QStringLiteral("修改的单打印模板名称已存在，请检查后重试")
            << QStringList{"1_1|母账号模板|1", "100|自有|0", "101|其他|0"};
        QTest::newRow("the parent's name")
            << kParentName << QStringLiteral("修改的单打印模板名称已存在，请检查后重试")
            << QStringList{"1_1|母账号模板|1", "100|自有|0", "101|其他|0"};
    }

    // Editing a row through its "编辑" button: its own name may stay, another
    // row's name is refused before anything is sent.
    void editNameChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QStringList, storedAfter);
        setServerLists(serverLists() << serverTemplate("100", "自有") << serverTemplate("101", "其他"));
        startupList();
        clickOperation(1, 1);
        create_template_print_bill *dialog = m_page->dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->editMode, 1);
        QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("自有"));
        QCOMPARE(dialog->remarkEdit()->text(), QStringLiteral("备注自有"));
        // The form starts from the stored row, and this template is not the default.
        QVERIFY(dialog->noButton()->isChecked());
        typeInto(dialog->nameEdit(), name);
        typeInto(dialog->remarkEdit(), QStringLiteral("改过"));
        if (message.isEmpty()) {
            QVERIFY(answered([&] { clickButton(dialog->okButton()); }));
            QVERIFY(DialogAnswers::shownBoxes().isEmpty());
            QVERIFY(!m_page->dialog());
            // An update names the row by seqId and has no seqNum, the reverse of an add.
            const QJsonObject sent =
                QJsonDocument::fromJson(m_f->gateway().lastRequest(updatePath()).body).object();
            QCOMPARE(sent.value("seqId").toString(), QStringLiteral("100"));
            QVERIFY(!sent.contains("seqNum"));
            QCOMPARE(sent.value("templateKey").toString(), name);
            // Type and "remark" were not touched in the form and must be sent as they were stored.
            // The text typed as the remark belongs to the other field and is checked in the list
            // below.
            QCOMPARE(sent.value("templateType").toString(), QStringLiteral("5"));
            QCOMPARE(sent.value("remark").toString(), QStringLiteral("易碎"));
            QCOMPARE(m_page->rowModel()->rowValues(1).value(2).toString(), QStringLiteral("改过"));
            QCOMPARE(m_page->rowModel()->rowValues(1).value(3).toString(), QStringLiteral("100"));
            QCOMPARE(serverRows().at(1), QStringLiteral("100|") + name + QStringLiteral("|0"));
        } else {
            DialogAnswers::queueMessageBox(0);
            clickButton(dialog->okButton());
            QCOMPARE(boxTexts(), QStringList{message});
            // Refused from the local table alone: nothing reached the gateway, and the form stays
            // open for another name.
            QCOMPARE(m_f->gateway().requestCount(updatePath()), 0);
            QCOMPARE(m_page->dialog(), dialog);
        }
        QCOMPARE(stored(), storedAfter);
    }

    // The parent account's template is neither edited nor deleted here.
    void parentTemplateIsReadOnly()
    {
        setServerLists(serverLists() << serverTemplate("100", "自有"));
        startupList();
        DialogAnswers::queueMessageBox(0);
        // Two ways lead to the form, the button and a double click on the row. Both have to be
        // refused, each with its own box.
        clickOperation(0, 1);
        DialogAnswers::queueMessageBox(0);
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, cellCentre(0, 1));
        QVERIFY(!m_page->dialog());
        QCOMPARE(boxTexts(), (QStringList{"不能编辑母账号打印面单!", "不能编辑母账号打印面单!"}));
    }

    void setDefault_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sentId");
        QTest::addColumn<QStringList>("storedAfter");
        QTest::addColumn<QStringList>("serverAfter");
        const QStringList own{"1_1|母账号模板|0", "100|自有|1", "101|其他|0"};
        const QStringList parent{"1_1|母账号模板|1", "100|自有|0", "101|其他|0"};
        QTest::newRow("own template") << QStringLiteral("自有") << QStringLiteral("100") << own << own;
        QTest::newRow("parent's template, sent without _1")
            << kParentName << QStringLiteral("1") << parent << parent;
    }

    // "设为默认" changes the table at once, then the gateway follows; the
    // parent's template goes out without its "_1".
    void setDefault()
    {
        QFETCH(QString, name);
        QFETCH(QString, sentId);
        QFETCH(QStringList, storedAfter);
        QFETCH(QStringList, serverAfter);
        // The default starts on the third template, so each data row makes a real change and has
        // an old mark to remove.
        setServerLists(QJsonArray{serverTemplate("1_1", kParentName, false, "4"),
                                  serverTemplate("100", "自有"), serverTemplate("101", "其他", true)});
        startupList();
        QCOMPARE(stored(), (QStringList{"1_1|母账号模板|0", "100|自有|0", "101|其他|1"}));
        const int row = rowOfName(name);
        QStringList beforeReply;
        // stored() is read inside the action, directly after the click and before the wait for the
        // reply begins. A page that waited for the server would still show the old default here.
        QVERIFY(answered([&] {
            clickOperation(row, 2);
            beforeReply = stored();
        }));
        // local first: the table had changed before the reply arrived
        QCOMPARE(beforeReply, storedAfter);
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
        const QJsonObject sent = QJsonDocument::fromJson(m_f->gateway().lastRequest(updatePath()).body).object();
        // For the parent's template the request says "1" while the table and the model keep "1_1".
        QCOMPARE(sent.value("seqId").toString(), sentId);
        QCOMPARE(sent.value("isDefault").toInt(), 1);
        QCOMPARE(sent.value("templateKey").toString(), name);
        QCOMPARE(sent.value("template").toString(), bitsText(defaultHideBits()));
        QCOMPARE(stored(), storedAfter);
        // The gateway must find its template 1_1 from the shortened id and clear the mark on the
        // other two.
        QCOMPARE(serverRows(), serverAfter);
        QStringList expectListed{kParentName, QStringLiteral("自有"), QStringLiteral("其他")};
        expectListed[row] += QStringLiteral("|默认");
        QCOMPARE(listed(), expectListed);
        // the stored id keeps its mark
        QCOMPARE(m_page->rowModel()->rowValues(0).value(3).toString(), QStringLiteral("1_1"));
    }

    void deleteChecked_data()
    {
        QTest::addColumn<QStringList>("checkNames");
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QByteArray>("sentBody");
        QTest::addColumn<QStringList>("storedAfter");
        QTest::addColumn<QStringList>("listedAfter");
        QTest::addColumn<QStringList>("serverAfter");
        // The draft has no server id, hence the empty first part. It never appears in the server's
        // list.
        const QStringList all{"1_1|母账号模板|1", "100|自有|0", "101|其他|0", "|草稿|0"};
        const QStringList allListed{"母账号模板|默认", "自有", "其他", "草稿"};
        const QStringList server{"1_1|母账号模板|1", "100|自有|0", "101|其他|0"};
        QTest::newRow("by the server")
            << QStringList{"自有", "其他"} << QByteArray() << QStringList{"是否确认删除选中的2条数据？"}
            << QByteArray(R"(["100","101"])") << QStringList{"1_1|母账号模板|1", "|草稿|0"}
            << QStringList{"母账号模板|默认", "草稿"} << QStringList{"1_1|母账号模板|1"};
        QTest::newRow("locally, no server id")
            << QStringList{"草稿"} << QByteArray() << QStringList{"是否确认删除选中的1条数据？"}
            << QByteArray() << QStringList(all.mid(0, 3)) << QStringList(allListed.mid(0, 3)) << server;
        // "自有" could be deleted, but it stays because the parent's template is checked along with
        // it. No question is asked first.
        QTest::newRow("parent's template among them")
            << QStringList{"自有", kParentName} << QByteArray() << QStringList{"不能删除母账号打印面单!"}
            << QByteArray() << all << allListed << server;
        // deleted meanwhile by another login: the gateway refuses the id
        QTest::newRow("refused by the server")
            << QStringList{"其他"} << QByteArray("gone")
            << QStringList{"是否确认删除选中的1条数据？", "模板不存在"} << QByteArray(R"(["101"])") << all
            << allListed << QStringList(server.mid(0, 2));
        // the gateway deleted it, but its answer is lost on the way
        QTest::newRow("no reply body")
            << QStringList{"其他"} << QByteArray("<html>")
            << QStringList{"是否确认删除选中的1条数据？", "服务器连接失败，请检查网络连接是否正常!"}
            << QByteArray(R"(["101"])") << all << allListed << QStringList(server.mid(0, 2));
        // The message comes instead of the question, and nothing is sent.
        QTest::newRow("nothing checked") << QStringList() << QByteArray() << QStringList{"请先勾选项"}
                                         << QByteArray() << all << allListed << server;
    }

    // "删除" on checked rows: server ids go to the gateway and leave the table
    // when it agrees; rows without one leave at once; a parent's template
    // stops the whole deletion; a refusal lists the stored rows again.
    void deleteChecked()
    {
        QFETCH(QStringList, checkNames);
        QFETCH(QByteArray, fault);
        QFETCH(QStringList, messages);
        QFETCH(QByteArray, sentBody);
        QFETCH(QStringList, storedAfter);
        QFETCH(QStringList, listedAfter);
        QFETCH(QStringList, serverAfter);
        setServerLists(serverLists() << serverTemplate("100", "自有") << serverTemplate("101", "其他"));
        startupList();
        PrintTemplateRecord draft;
        draft.templateName = QStringLiteral("草稿");
        draft.templateType = QStringLiteral("4");
        draft.hideBits = defaultHideBits();
        draft.hideInfo = encodeHideBits(draft.hideBits);
        // Stored directly and without a template id, so the page has to load the table again to
        // list it.
        QVERIFY(m_f->database()->insertPrintTemplate(draft));
        m_page->loadTemplates();
        if (fault == "gone") {
            QJsonArray lists = serverLists();
            // Position 2 is id 101, after the parent's template and id 100. The page still lists
            // it, so the gateway is asked to delete an id it no longer has.
            lists.removeAt(2);
            setServerLists(lists);
        } else if (!fault.isEmpty()) {
            // The gateway performs the deletion but its reply body is replaced. The local row
            // therefore stays while the server's is gone, as the expected lists show.
            m_f->gateway().setFault(deletePath(), SandboxFault::rawBody(fault));
        }

        for (const QString &name : checkNames)
            checkRow(rowOfName(name));
        QCOMPARE(m_page->rowModel()->checkedIds().size(), checkNames.size());
        // "确定" to the question, then dismiss the messages
        for (const QString &message : messages)
            DialogAnswers::queueMessageBox(message.startsWith(QStringLiteral("是否确认")) ? 1 : 0);
        // An empty body means that no request is expected; waiting for an answer would just use up
        // the timeout.
        if (sentBody.isEmpty()) {
            clickButton(m_page->deleteButton());
            QCOMPARE(m_f->gateway().requestCount(deletePath()), 0);
        } else {
            QVERIFY(answered([&] { clickButton(m_page->deleteButton()); }));
            // Both sides are parsed, so spacing in the sent JSON does not matter, but the order of
            // the ids does.
            QCOMPARE(QJsonDocument::fromJson(m_f->gateway().lastRequest(deletePath()).body),
                     QJsonDocument::fromJson(sentBody));
        }
        QCOMPARE(boxTexts(), messages);
        QCOMPARE(stored(), storedAfter);
        QCOMPARE(listed(), listedAfter);
        // the table shows the listed rows, no more
        QCOMPARE(table()->verticalHeader()->count(), listedAfter.size());
        // The last row is compared by name alone: "母账号模板|默认" is cut at the bar. A table that kept
        // old rows or lost the last one fails here.
        QCOMPARE(table()->model()->index(listedAfter.size() - 1, 1).data().toString(),
                 listedAfter.last().section(QLatin1Char('|'), 0, 0));
        QCOMPARE(serverRows(), serverAfter);
        // The check-all box in the header must not stay set once the deletion has been dealt with.
        QVERIFY(!m_page->findChild<AddressBookView *>()->header()->isChecked());
    }
};

QTEST_MAIN(PrintTemplatePageTest)
#include "tst_printtemplatepage.moc"
