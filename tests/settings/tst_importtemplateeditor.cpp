// The import-template editor and its two mapping grids, offscreen on a temp
// encrypted user file: the name rules, samples made by openpyxl and
// LibreOffice with one to three header rows, the header-row question, the
// checks before a commit, the default editors of every kind, the business
// types with the high-speed-rail rule, the monthly-card row, the default
// sender, choosing and releasing columns, the overseas grid's lists, and the
// list model under QAbstractItemModelTester.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocument>
#include <QTranslator>
#include <memory>

#include "CatalogueScope.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/PayMethods.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "database/HsrRecords.h"
#include "platform/DialogAnswers.h"
#include "settings/importtemplate/ImportTemplateRecords.h"
#include "settings/importtemplate/QKXOverTemplate.h"
#include "settings/importtemplate/template_import_achieve.h"
#include "settings/importtemplate/template_import_gridwidget.h"
#include "settings/importtemplate/template_import_model.h"
#include "support/SettingsFixture.h"

namespace {

// Interpreter used to make real workbooks; it needs the openpyxl module.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Gives the boxes shown since the last clear as title|text. An empty list as the expected value
// therefore means that nothing was asked or reported.
QStringList boxTexts()
{
    QStringList out;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        out << box.title + "|" + box.text;
    return out;
}

// Writes an .xlsx with openpyxl; rows as a JSON array of arrays.
bool writeXlsx(const QString &path, const QJsonArray &rows)
{
    QProcess p;
    // With -c, argv[0] is the switch itself, so the path arrives as argv[1] and the JSON as
    // argv[2]. Each inner array becomes one worksheet row.
    p.start(kPython, {"-c",
                      "import sys,json,openpyxl\n"
                      "wb=openpyxl.Workbook();ws=wb.active\n"
                      "for r in json.loads(sys.argv[2]): ws.append(r)\n"
                      "wb.save(sys.argv[1])\n",
                      path, QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))});
    // False when Python cannot be started, needs more than 30 seconds or ends with an error, for
    // example because openpyxl is not installed.
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// The zone names as the English catalogue gives them.
class EnglishZones : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string tells Qt that this translator has no entry, so texts of other contexts
        // stay as they are. A zone name that is not in the table gives a null string too.
        if (qstrcmp(context, "union_edit_box") != 0)
            return QString();
        static const QHash<QString, QString> names{{QStringLiteral("冷藏"), QStringLiteral("Chilled")},
                                                   {QStringLiteral("常温"), QStringLiteral("Ambient")},
                                                   {QStringLiteral("冷冻"), QStringLiteral("Frozen")}};
        return names.value(QString::fromUtf8(source));
    }
    // The base class reports an empty translator as long as no catalogue is loaded, and
    // installTranslator() returns false for an empty one. Without this override the test's check
    // of the installation would fail.
    bool isEmpty() const override { return false; }
};

// Writes a header map as text such as 0=姓名;1=电话. QMap iterates in key order, so the text is stable
// and a failed comparison is easy to read.
QString mapText(const QMap<int, QString> &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << QString::number(it.key()) + "=" + it.value();
    return parts.join(';');
}

} // namespace

class ImportTemplateEditorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsFixture> m_f;
    // The editor works on these two records through plain pointers and fills them in place, so
    // they have to outlive it. They are declared before the editor and are thus destroyed after
    // it.
    std::unique_ptr<sImportTemplateInfo> m_domestic;
    std::unique_ptr<sImportTemplateInfo> m_overseas;
    std::unique_ptr<template_import_achieve> m_editor;

    DatabaseOperator *db() { return m_f->database(); }

    // Call this only while no editor is alive. The records are replaced first, and an editor still
    // open would be left pointing at deleted ones.
    void openEditor()
    {
        m_domestic.reset(ImportTemplateRecords::newTemplate(false));
        m_overseas.reset(ImportTemplateRecords::newTemplate(true));
        m_editor.reset(new template_import_achieve(db()));
        m_editor->setDefaultTemplate(true);
        m_editor->setTemplates(m_domestic.get(), m_overseas.get());
        m_editor->resize(1200, 900);
    }

    // Writes the text as UTF-8 into the fixture's folder and returns the path for upload().
    QString csv(const QString &name, const QString &text)
    {
        return m_f->appDir().write(name, text.toUtf8());
    }

    // The file name is queued before the click, because the click opens the file dialog. Over a
    // sample already loaded the editor asks a question first, which needs an answer queued as
    // well.
    void upload(const QString &path)
    {
        DialogAnswers::queueFileName(path);
        QTest::mouseClick(m_editor->uploadButton(), Qt::LeftButton);
    }

    // A domestic grid that passes its checks: columns for fields 0-6,
    // 标准快递, 寄付现结.
    void loadValidSample()
    {
        m_editor->headerRows()->setValue(1);
        upload(
            csv("样例.csv", "寄件人,寄件电话,寄件地址,收件人,收件电话,收件地址,物品,长,宽,高\n"));
        // Field and column numbers agree for 0 to 6. The last three columns of the sample, the
        // dimensions, stay unassigned.
        for (int field = 0; field < 7; ++field)
            grid()->chooseColumn(grid()->row(field)->chooser, field);
        grid()->row(8)->editor.setValue("1");
        grid()->row(9)->editor.setValue("2");
    }

    // The same for the overseas grid: columns for the people and the goods,
    // 标准快递, 寄付现结 (the countries and counts keep their defaults).
    void loadValidOverseasSample()
    {
        // The kind is switched before the upload, since a sample goes to the grid on display and
        // into that kind's record.
        m_editor->overseasChoice()->click();
        m_editor->headerRows()->setValue(1);
        upload(csv("境外.csv", "a,b,c,d,e,f,g,h,i\n"));
        QKXOverTemplate *g = m_editor->overseasGrid();
        // Fields 2 and 6 are the countries and 9 and 10 the counts; they pass with their defaults.
        // Column and field numbers agree here too, so columns 2 and 6 of the sample remain free.
        for (int field : {0, 1, 3, 4, 5, 7, 8})
            g->chooseColumn(g->row(field)->chooser, field);
        g->row(11)->editor.setValue("1");
        g->row(12)->editor.setValue("2");
    }

    template_import_gridwidget *grid() { return m_editor->domesticGrid(); }

private slots:
    // One logged-in user file for the whole run (opening it is slow); each
    // case starts from empty tables and fresh globals.
    void initTestCase()
    {
        m_f.reset(new SettingsFixture);
        QVERIFY(m_f->isValid());
        QVERIFY(m_f->login("demo", "demo123"));
    }

    void cleanupTestCase() { m_f.reset(); }

    void init()
    {
        // The user file is shared by the whole run, so rows left by the previous case have to go:
        // templates for the name check, cards and senders for the defaults, zones for the overseas
        // list.
        for (const char *table :
             {"order_import_template", "cards_settings", "user_address", "tb_warm_zone"})
            QVERIFY(db()->exec(QStringLiteral("delete from %1;").arg(QLatin1String(table))));
        // The grids fill their lists from these globals while they are being built, so all of them
        // are set before openEditor() at the end.
        payMethodNames = {{1, "寄付月结"}, {2, "寄付现结"}, {3, "到付现结"}, {4, "第三方月结"}};
        {
            QMutexLocker lock(&businessTypesMutex);
            // The set is chosen for the business list tests: 151 is the high-speed-rail type,
            // whose place depends on the feature and the right, and 152 follows it to show that
            // the order behind it is kept.
            orderBusinessTypes = {{1, "标准快递"},
                                  {2, "特快专递"},
                                  {5, "经济快递"},
                                  {151, "高铁次晨"},
                                  {152, "国际特惠"}};
        }
        hsrAuthorizations.clear();
        GlobalData *global = GlobalData::instance();
        global->setFeature(GlobalData::Feature_HighSpeedRail, false);
        global->setLastDirectory(QString());
        global->countries = {{"中国内地", "CN"},
                             {"中国香港", "HK"},
                             {"中国澳门", "MO"},
                             {"中国台湾", "TW"},
                             {"美国", "US"}};
        global->currencies = {{"美元", "USD"}, {"人民币", "CNY"}, {"港币", "HKD"}};
        // These numbers are offered for payment 4, the third party. The account's own cards,
        // offered for payment 1, come from the table cards_settings.
        global->setExtraCardNumbers({"7550000001", "7550000002"});
        DialogAnswers::clear();
        openEditor();
    }

    void cleanup()
    {
        // The editor goes first because it still points at the two records.
        m_editor.reset();
        m_domestic.reset();
        m_overseas.reset();
        hsrAuthorizations.clear();
    }

    // The last column is what remains in the name box afterwards. A name refused for its content
    // is wiped, while a name already in use stays, so that the user can alter it.
    void nameRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("editMode");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("left");
        QTest::newRow("plain") << "日常发货" << 0 << true << ""
                               << "日常发货";
        // The digit rule looks at the text as typed: the leading blank is not a digit, so the name
        // passes and keeps its blank.
        QTest::newRow("blank then digits") << " 123" << 0 << true << ""
                                           << " 123";
        QTest::newRow("blanks only") << "   " << 0 << false << "不能为空。"
                                     << "";
        QTest::newRow("digits") << "123" << 0 << false << "不能全部为数字。"
                                << "";
        // The digit rule is not limited to ASCII, so full-width digits are refused as well.
        QTest::newRow("full-width digits") << "１２３" << 0 << false << "不能全部为数字。"
                                           << "";
        QTest::newRow("hash and dollar") << "a#b$" << 0 << true << ""
                                         << "a#b$";
        QTest::newRow("parenthesis") << "模板(1)" << 0 << false << "存在无效的字符!"
                                     << "";
        QTest::newRow("backslash") << "a\\b" << 0 << false << "存在无效的字符!"
                                   << "";
        QTest::newRow("name used") << "已有模板" << 0 << false << "模板名称已存在。"
                                   << "已有模板";
        // For the comparison with stored names the blank in front does not count, although the box
        // keeps it.
        QTest::newRow("name used, blank in front")
            << " 已有模板" << 0 << false << "模板名称已存在。"
            << " 已有模板";
        // In edit mode the used-name rule is off; otherwise a template could not be saved under
        // the name it already has.
        QTest::newRow("name used, editing") << "已有模板" << 1 << true << ""
                                            << "已有模板";
    }

    void nameRules()
    {
        QFETCH(QString, name);
        QFETCH(int, editMode);
        QFETCH(bool, accepted);
        QFETCH(QString, box);
        QFETCH(QString, left);
        std::unique_ptr<sImportTemplateInfo> existing(ImportTemplateRecords::newTemplate(false));
        existing->templateName = QStringLiteral("已有模板");
        // Stored for all rows, so that the rows about a used name have something to collide with.
        QVERIFY(db()->insertImportTemplate(*existing));
        m_editor->editMode = editMode;
        m_editor->nameEdit()->setText(name);
        if (!accepted)
            DialogAnswers::queueMessageBox(0);
        QCOMPARE(m_editor->checkInputVaild(m_editor->nameEdit()), accepted);
        QCOMPARE(boxTexts(), box.isEmpty() ? QStringList() : QStringList{"提示|" + box});
        QCOMPARE(m_editor->nameEdit()->text(), left);
    }

    // Shows the order of the checks. Without a name only the name is asked for. With a name and
    // complete defaults the sample is missed. With a required field empty the hint appears and no
    // box, although the sample is missing too, so the mapping check comes before the sample check.
    void commitNeedsNameAndSample()
    {
        DialogAnswers::queueMessageBox(0);
        m_editor->on_commit();
        QCOMPARE(boxTexts(), QStringList{"提示|请输入模板名称!"});
        QCOMPARE(m_editor->nameEdit()->placeholderText(), QStringLiteral("请输入模板名称!"));
        DialogAnswers::clear();
        m_editor->nameEdit()->setText("无样例");
        // The same text serves all seven fields. With its digit it has 10 characters, so the
        // address fields pass the minimum of 8.
        for (int field = 0; field < 7; ++field)
            grid()->row(field)->editor.setValue(QStringLiteral("广东省深圳市南山区%1").arg(field));
        grid()->row(8)->editor.setValue("1");
        grid()->row(9)->editor.setValue("2");
        DialogAnswers::queueMessageBox(0);
        m_editor->on_commit();
        QCOMPARE(boxTexts(), QStringList{"提示|请上传excel文件"});
        DialogAnswers::clear();
        grid()->row(0)->editor.setValue(QString());
        m_editor->on_commit();
        QCOMPARE(boxTexts(), QStringList());
        QCOMPARE(m_editor->lastHint(),
                 QStringLiteral("必须匹配项不能为空，请匹配字段或填写默认值。"));
    }

    void commitFillsTheRecord()
    {
        loadValidSample();
        // The name and the remark are typed with blanks around them to show that the commit trims
        // both before they reach the record.
        m_editor->nameEdit()->setText(" 发货 ");
        m_editor->remarkEdit()->setText(" 备注 ");
        m_editor->defaultNo()->setChecked(true);
        m_editor->senderSwitch()->setChecked(true);
        grid()->row(27)->editor.setValue("Y");
        m_editor->on_commit(); // no list page: the record is filled, nothing is sent
        QCOMPARE(m_domestic->templateName, QStringLiteral("发货"));
        QCOMPARE(m_domestic->remark, QStringLiteral("备注"));
        QVERIFY(!m_domestic->isDefault);
        QVERIFY(m_domestic->mapping.isDefaultShipper);
        QVERIFY(!m_domestic->isOverseasType);
        QCOMPARE(m_domestic->mapping.mustMatch.at(2)->columnTitle, QStringLiteral("寄件地址"));
        QCOMPARE(m_domestic->mapping.mustMatch.at(2)->columnIndex, 2);
        QCOMPARE(m_domestic->mapping.mustMatch.at(9)->defaultField, QStringLiteral("2"));
        // Fields 0 to 10 lie in mustMatch and the rest in mustNotMatch, counted from 11, so field
        // 27 is entry 16.
        QCOMPARE(m_domestic->mapping.mustNotMatch.at(27 - 11)->defaultField, QStringLiteral("Y"));
        QCOMPARE(m_domestic->mapping.mustMatch.at(8)->defaultField, QStringLiteral("1"));
        // An index of -1 means that no column feeds the field, here the monthly card, which
        // payment 2 does not need.
        QCOMPARE(m_domestic->mapping.mustMatch.at(10)->columnIndex, -1);
        QCOMPARE(m_domestic->userColumnName, QStringLiteral("样例.csv"));
        QCOMPARE(m_domestic->mapping.startRow, 1);
    }

    // The last column is the expected header map. With several header rows the lowest one normally
    // names the column.
    void samples_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("headerRows");
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<QString>("map");
        QTest::newRow("xlsx 1 row")
            << "一行.xlsx" << 1
            << QJsonArray{QJsonArray{"收件人", "电话", "地址"}, QJsonArray{"a", "b", "c"}}
            << "0=收件人;1=电话;2=地址";
        QTest::newRow("xlsx 2 rows")
            << "两行.xlsx" << 2
            << QJsonArray{QJsonArray{"寄件", "寄件", "收件"}, QJsonArray{"姓名", "电话", "地址"}}
            << "0=姓名;1=电话;2=地址";
        // Column 1 has a blank in the third row and falls back to 收件 from the row above. Column 2
        // keeps the second row's 收件详细地址, which already contains the 详细地址 below it. The 订单 of the
        // first row is not used.
        QTest::newRow("xlsx 3 rows") << "三行.xlsx" << 3
                                     << QJsonArray{QJsonArray{"订单", "订单", "订单"},
                                                   QJsonArray{"收件", "收件", "收件详细地址"},
                                                   QJsonArray{"姓名", "", "详细地址"}}
                                     << "0=姓名;1=收件;2=收件详细地址";
    }

    void samples()
    {
        QFETCH(QString, file);
        QFETCH(int, headerRows);
        QFETCH(QJsonArray, rows);
        QFETCH(QString, map);
        const QString path = m_f->appDir().file(file);
        QVERIFY(writeXlsx(path, rows));
        m_editor->headerRows()->setValue(headerRows);
        upload(path);
        QCOMPARE(boxTexts(), QStringList());
        QCOMPARE(mapText(grid()->headerMap()), map);
        QCOMPARE(m_domestic->userColumnName, file);
        // The record's start row equals the number of header rows, so the data begin right below
        // the titles.
        QCOMPARE(m_domestic->mapping.startRow, headerRows);
        QCOMPARE(GlobalData::instance()->lastDirectory(), m_f->appDir().path());
        // The editor is never shown, so isVisible() would be false for all its children.
        // isVisibleTo() tells whether the label would appear together with the editor.
        QVERIFY(m_editor->sampleLabel()->isVisibleTo(m_editor.get()));
        QCOMPARE(m_editor->sampleLabel()->text(), file);
    }

    // A binary workbook as LibreOffice writes it (data/office_sample.xls:
    // two header rows 寄件/寄件 over 姓名/手机 and one data row, made by
    // openpyxl and saved by LibreOffice as "MS Excel 97").
    void sampleFromLibreOffice()
    {
        const QString xls = m_f->appDir().file("office_sample.xls");
        // The test works on a copy in the fixture's folder. QFile::copy does not overwrite, so
        // this would fail if a file of that name were already there.
        QVERIFY(QFile::copy(testDataPath("office_sample.xls"), xls));
        m_editor->headerRows()->setValue(2);
        upload(xls);
        QCOMPARE(boxTexts(), QStringList());
        QCOMPARE(mapText(grid()->headerMap()), QStringLiteral("0=姓名;1=手机"));
        QCOMPARE(m_domestic->userColumnName, QStringLiteral("office_sample.xls"));
    }

    void unreadableSamples_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("headerRows");
        QTest::addColumn<QString>("box");
        const QString noTitle = QStringLiteral(
            "错误|未能找到标题信息，请确认Excel文件中标题行是否存在（标题行起始必须在第一行且最多不能超过3行）。");
        // A file that cannot be read as a workbook has a message of its own. The other two files
        // can be read but offer no usable titles.
        QTest::newRow("broken xlsx") << "坏.xlsx" << QByteArray("not a workbook") << 1
                                     << "导入失败|上传文件失败, 请尝试使用更高版本的办公软件！";
        // One line cannot supply three header rows. In the next row the first line exists, but all
        // its titles are blank.
        QTest::newRow("too few rows") << "少.csv" << QByteArray("a,b\n") << 3 << noTitle;
        QTest::newRow("no titles") << "空.csv" << QByteArray(",\n,\n") << 1 << noTitle;
    }

    void unreadableSamples()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, headerRows);
        QFETCH(QString, box);
        m_editor->headerRows()->setValue(headerRows);
        DialogAnswers::queueMessageBox(0);
        upload(m_f->appDir().write(file, content));
        QCOMPARE(boxTexts(), QStringList{box});
        // A failed upload leaves no trace: neither the file name in the record nor a header map in
        // the grid.
        QVERIFY(m_domestic->userColumnName.isEmpty());
        QVERIFY(grid()->headerMap().isEmpty());
    }

    void headerRowQuestion()
    {
        // No sample yet: nothing is asked.
        m_editor->headerRows()->setValue(3);
        QCOMPARE(boxTexts(), QStringList());
        // There is still no sample, so going back to one header row is not asked about either.
        m_editor->headerRows()->setValue(1);
        upload(csv("a.csv", "甲,乙\n1,2\n"));
        QCOMPARE(mapText(grid()->headerMap()), QStringLiteral("0=甲;1=乙"));
        // Cancelled: back to the record's rows, asked once.
        DialogAnswers::queueMessageBox(0);
        // Setting the value raises the question at once. The answer 0 puts the box back to the
        // record's 1, and that step back must not ask again, which the single box in the list
        // proves.
        m_editor->headerRows()->setValue(2);
        QCOMPARE(boxTexts(), QStringList{"提示|改变表头行数需要重新加载模板文件。"});
        QCOMPARE(m_editor->headerRows()->value(), 1);
        // Confirmed with a file: reloaded with two header rows.
        DialogAnswers::clear();
        DialogAnswers::queueMessageBox(1);
        // The reload takes its file from the queue after the question is answered, so both the
        // answer and the file name are prepared before the value changes.
        DialogAnswers::queueFileName(csv("b.csv", "寄件,寄件\n姓名,电话\n"));
        m_editor->headerRows()->setValue(2);
        QCOMPARE(mapText(grid()->headerMap()), QStringLiteral("0=姓名;1=电话"));
        QCOMPARE(m_domestic->mapping.startRow, 2);
        // Confirmed without a file: back again.
        DialogAnswers::queueMessageBox(1);
        DialogAnswers::queueFileName(QString());
        m_editor->headerRows()->setValue(3);
        // Back to 2, the value the record got from the last successful load, and not to the 1 of
        // the first sample.
        QCOMPARE(m_editor->headerRows()->value(), 2);
        // A new upload over a known sample asks first.
        DialogAnswers::clear();
        // The answer 0 ends the upload at the question, so no file dialog opens and no file name
        // is queued.
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(m_editor->uploadButton(), Qt::LeftButton);
        QCOMPARE(boxTexts(),
                 QStringList{"提示|如果您重新上传文件需要重新匹配字段，\n是否继续重新上传文件？"});
    }

    // Domestic and overseas each have their own record, grid and sample. A file loaded for one
    // kind must not show up in the other after switching.
    void kindSwitchShowsTheOtherRecord()
    {
        m_editor->headerRows()->setValue(1);
        upload(csv("国内.csv", "甲,乙\n"));
        m_editor->overseasChoice()->click();
        // What the editor shows once it is on screen: the overseas grid only.
        QVERIFY(m_editor->overseasGrid()->isVisibleTo(m_editor.get()));
        QVERIFY(!m_editor->domesticGrid()->isVisibleTo(m_editor.get()));
        QCOMPARE(m_editor->currentRecord(), m_overseas.get());
        QCOMPARE(m_editor->sampleLabel()->text(), QString());
        QVERIFY(m_editor->overseasGrid()->headerMap().isEmpty());
    }

    // One row or more for each kind of editor, 0 to 5: what is stored, and what the box gives back
    // after it has been set.
    void editorValues_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("value");
        QTest::newRow("0 data") << 0 << "2"
                                << "2";
        // An unknown code does not move the selection, so the blank item stays current and the
        // value stays empty.
        QTest::newRow("0 unknown keeps") << 0 << "9"
                                         << "";
        QTest::newRow("1 Y") << 1 << "Y"
                             << "Y";
        // Anything but Y reads as N, which is also the value before anything is set.
        QTest::newRow("1 other") << 1 << "x"
                                 << "N";
        QTest::newRow("2 slot") << 2 << "13:00-15:00"
                                << "13:00-15:00";
        // A time slot that is not in the list reads back as empty rather than as the stored text.
        QTest::newRow("2 unknown") << 2 << "8点"
                                   << "";
        QTest::newRow("3 text") << 3 << "文本"
                                << "文本";
        QTest::newRow("4 card") << 4 << "7551234567"
                                << "7551234567";
        QTest::newRow("5 zone") << 5 << "冷冻"
                                << "冷冻";
    }

    void editorValues()
    {
        QFETCH(int, kind);
        QFETCH(QString, stored);
        QFETCH(QString, value);
        union_edit_box box(kind);
        if (kind == 0) {
            // The items are added here because the bare box has none of its own for this kind. The
            // blank item carries -1 and yet reads as an empty value.
            box.combo()->addItem(QString(), -1);
            box.combo()->addItem("一", 1);
            box.combo()->addItem("二", 2);
            QCOMPARE(box.value(), QString());
        }
        if (kind == 1)
            QCOMPARE(box.value(), QStringLiteral("N"));
        // No card is in the list, so the box has to be editable to take a number that matches no
        // item.
        if (kind == 4)
            box.combo()->setEditable(true);
        box.setValue(stored);
        QCOMPARE(box.value(), value);
    }

    // A zone shows in the interface language and keeps its name as the value.
    void zoneValueUntranslated()
    {
        EnglishZones english;
        QVERIFY(QCoreApplication::installTranslator(&english));
        union_edit_box box(5);
        QCOMPARE(box.combo()->itemText(3), QStringLiteral("Frozen"));
        // The box is set by the Chinese name although the item reads Frozen. Templates thus stay
        // valid when the interface language changes.
        box.setValue(QStringLiteral("冷冻"));
        QCOMPARE(box.combo()->currentText(), QStringLiteral("Frozen"));
        QCOMPARE(box.value(), QStringLiteral("冷冻"));
        box.combo()->setCurrentIndex(1);
        QCOMPARE(box.value(), QStringLiteral("冷藏"));
        QVERIFY(QCoreApplication::removeTranslator(&english));
    }

    // The address rule and the sum of the three dimensions, each tried on both sides of its limit.
    void checkMappings_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("addressColumn");
        QTest::addColumn<QStringList>("dimensions");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("box");
        // The text has 3 + 3 + 1 = 7 characters, one short of the minimum. The next row uses the
        // same text with a column chosen, and there the length of the default does not matter.
        QTest::newRow("7-character address") << "深圳市南山区科" << false << QStringList{"", "", ""}
                                             << false << "地址长度不能少于8位!";
        QTest::newRow("address with a column")
            << "深圳市南山区科" << true << QStringList{"", "", ""} << true << "";
        // A sum of exactly 300 still passes; the next row gives 100 + 100 + 100.1 = 300.1 and is
        // refused.
        QTest::newRow("100+100+100")
            << "广东省深圳市南山区" << false << QStringList{"100", "100", "100"} << true << "";
        QTest::newRow("100+100+100.1")
            << "广东省深圳市南山区" << false << QStringList{"100", "100", "100.1"} << false
            << "长、宽、高之和必须小于300cm";
    }

    void checkMappings()
    {
        QFETCH(QString, address);
        QFETCH(bool, addressColumn);
        QFETCH(QStringList, dimensions);
        QFETCH(bool, passes);
        QFETCH(QString, box);
        loadValidSample();
        if (!addressColumn)
            grid()->chooseColumn(grid()->row(2)->chooser, 2); // release the column
        QCOMPARE(grid()->row(2)->chooser->currentText(),
                 addressColumn ? QStringLiteral("寄件地址") : QString());
        grid()->row(2)->editor.setValue(address);
        // Fields 41 to 43 are length, width and height. The text is put straight into the line
        // edits, as typing would leave it.
        for (int i = 0; i < 3; ++i)
            grid()->row(41 + i)->editor.lineEdit()->setText(dimensions.at(i));
        if (!passes)
            DialogAnswers::queueMessageBox(0);
        QCOMPARE(grid()->checkMappings(), passes);
        QCOMPARE(boxTexts(), box.isEmpty() ? QStringList() : QStringList{"提示|" + box});
        // After a refused sum the height is wiped, the last of the three, so a second check
        // without new input would no longer meet the same sum.
        if (box.startsWith("长"))
            QVERIFY(grid()->row(43)->editor.value().isEmpty());
    }

    void monthlyCardRowFollowsPayment()
    {
        // Three cards with the default in the middle, so that a grid which simply took the first
        // or the last one would be caught.
        QVERIFY(db()->exec(
            "insert into cards_settings (monthly_card_no, is_default) values (?, ?), (?, ?), (?, ?);",
            {"7551111111", 0, "7552222222", 1, "7553333333", 0}));
        loadValidSample();
        QVERIFY(!grid()->cardRowShown());
        QVERIFY(grid()->checkMappings());
        // Payment 1 brings up the card row, fills it with the account's cards and selects the
        // default one.
        grid()->row(9)->editor.setValue("1");
        QVERIFY(grid()->cardRowShown());
        QComboBox *cards = grid()->row(10)->editor.combo();
        QCOMPARE(cards->count(), 3);
        QCOMPARE(cards->currentText(), QStringLiteral("7552222222"));
        QVERIFY(grid()->checkMappings());
        // Three digits instead of ten. The rule applies because the card row is shown; under
        // payment 2 the same grid passed without a card.
        cards->setEditText("755");
        DialogAnswers::queueMessageBox(0);
        QVERIFY(!grid()->checkMappings());
        QCOMPARE(boxTexts(), QStringList{"提示|月结卡号必须为10位。"});
        // Payment 4 swaps the list for the two extra numbers, so the count falls from 3 to 2 and
        // the account's cards are gone.
        grid()->row(9)->editor.setValue("4");
        QCOMPARE(cards->count(), 2);
        QCOMPARE(cards->itemText(0), QStringLiteral("7550000001"));
        grid()->row(9)->editor.setValue("2");
        QVERIFY(!grid()->cardRowShown());
        // A stored payment key brings the card row back on loading, also when
        // the list already shows that payment (no change signal).
        template_import_gridwidget fresh(db());
        // A new grid already stands on payment 1, yet its card row is hidden, since no change of
        // the payment has been reported.
        QCOMPARE(fresh.row(9)->editor.value(), QStringLiteral("1"));
        QVERIFY(!fresh.cardRowShown());
        m_domestic->mapping.mustMatch.at(9)->defaultField = "1";
        // The stored payment equals the one on display, so the combo box reports no change.
        // Loading has to bring up the card row by itself and pick the default card.
        fresh.loadTemplate(&m_domestic->mapping);
        QVERIFY(fresh.cardRowShown());
        QCOMPARE(fresh.row(10)->editor.value(), QStringLiteral("7552222222"));
    }

    // A card number typed into the monthly-card row stays, in both grids;
    // anything but digits and an eleventh digit are refused.
    void typedCardNumber_data()
    {
        QTest::addColumn<bool>("overseas");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("domestic") << false << "7559876543" << "7559876543";
        // The typed text holds eleven digits, 75598765431, between a letter and a dash. The two
        // foreign characters are dropped and the last digit no longer fits, which leaves ten.
        QTest::newRow("domestic, letters and an eleventh digit")
            << false << "75a59-8765431" << "7559876543";
        QTest::newRow("overseas") << true << "7551230001" << "7551230001";
        QTest::newRow("overseas, blank inside") << true << "755 123" << "755123";
    }
    void typedCardNumber()
    {
        QFETCH(bool, overseas);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QVERIFY(db()->exec("insert into cards_settings (monthly_card_no, is_default) values (?, ?);",
                           {"7552222222", 1}));
        QKXTemplateImport *target = overseas ? static_cast<QKXTemplateImport *>(m_editor->overseasGrid())
                                             : m_editor->domesticGrid();
        // The payment and its card row are fields 9 and 10 in the domestic grid, 12 and 13 in the
        // overseas one.
        const int payment = overseas ? 12 : 9;
        const int card = overseas ? 13 : 10;
        // Set to 2 first so that the step to 1 is a real change in both grids. The domestic one
        // starts on 1, and setting 1 directly would not bring up the card row.
        target->row(payment)->editor.setValue("2");
        target->row(payment)->editor.setValue("1");
        QVERIFY(target->cardRowShown());
        QComboBox *cards = target->row(card)->editor.combo();
        QCOMPARE(cards->currentText(), QStringLiteral("7552222222"));
        // The default card is removed first. The keys are then sent one by one, so that they pass
        // the input rule of the line edit, which setting the text in one go could bypass.
        cards->lineEdit()->selectAll();
        QTest::keyClick(cards->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(cards->lineEdit(), typed);
        QCOMPARE(cards->currentText(), shown);
        QCOMPARE(target->row(card)->editor.value(), shown);
    }

    // A card typed before the sample comes stays when the sample loads, as
    // the other typed defaults do; the list offers the account's cards again.
    void typedCardSurvivesTheSample_data()
    {
        QTest::addColumn<bool>("overseas");
        QTest::newRow("domestic") << false;
        QTest::newRow("overseas") << true;
    }
    void typedCardSurvivesTheSample()
    {
        QFETCH(bool, overseas);
        QVERIFY(db()->exec("insert into cards_settings (monthly_card_no, is_default) values (?, ?), "
                           "(?, ?);",
                           {"7551111111", 0, "7552222222", 1}));
        if (overseas)
            m_editor->overseasChoice()->click();
        // currentGrid() follows the chosen kind, so the switch to overseas has to come first.
        QKXTemplateImport *target = m_editor->currentGrid();
        const int payment = overseas ? 12 : 9;
        const int card = overseas ? 13 : 10;
        const int goods = overseas ? 8 : 6; // 商品名称
        target->row(payment)->editor.setValue("2");
        target->row(payment)->editor.setValue("1");
        QComboBox *cards = target->row(card)->editor.combo();
        QCOMPARE(cards->currentText(), QStringLiteral("7552222222"));
        cards->lineEdit()->selectAll();
        QTest::keyClick(cards->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(cards->lineEdit(), "7559876543");
        target->row(goods)->editor.lineEdit()->setText("文件");

        m_editor->headerRows()->setValue(1);
        // Three columns are enough here: the test assigns none of them and only needs a sample
        // that loads.
        upload(csv("样例.csv", "寄件人,寄件电话,寄件地址\n"));
        QCOMPARE(boxTexts(), QStringList());
        QCOMPARE(target->headerMap().size(), 3);
        QVERIFY(target->cardRowShown());
        // The list is back to the two stored cards. The typed number stays in the edit line but is
        // not added as an item.
        QCOMPARE(cards->count(), 2);
        QCOMPARE(target->row(card)->editor.value(), QStringLiteral("7559876543"));
        QCOMPARE(target->row(goods)->editor.value(), QStringLiteral("文件"));
        // A card the block stores shows the same way when it loads.
        sImportTemplateInfo *record = m_editor->currentRecord();
        // Written into the record itself and loaded again: a stored card takes the place of the
        // typed one, so the typed number survives only as long as the record has none.
        ImportTemplateRecords::entryForField(record->mapping, card, overseas)->defaultField =
            "7551111111";
        target->loadTemplate(&record->mapping);
        QCOMPARE(target->row(card)->editor.value(), QStringLiteral("7551111111"));
    }

    // A template whose business type is the empty item and comes from no
    // column is refused at the commit with "业务类型为空。"; a type or a
    // column passes. In both grids.
    void emptyBusinessType_data()
    {
        QTest::addColumn<bool>("overseas");
        QTest::addColumn<QString>("type"); // the default chosen; "0" the empty item
        QTest::addColumn<bool>("column");  // a column feeds the business type
        QTest::addColumn<bool>("passes");
        // Builds six rows, the same three cases for each grid, with the kind in the row name so
        // that a failure tells which grid it was.
        for (bool overseas : {false, true}) {
            const char *kind = overseas ? "overseas" : "domestic";
            QTest::addRow("%s, empty", kind) << overseas << "0" << false << false;
            // With a column chosen each order brings its own business type, so the empty default
            // is acceptable.
            QTest::addRow("%s, empty with a column", kind) << overseas << "0" << true << true;
            QTest::addRow("%s, 特快专递", kind) << overseas << "2" << false << true;
        }
    }
    void emptyBusinessType()
    {
        QFETCH(bool, overseas);
        QFETCH(QString, type);
        QFETCH(bool, column);
        QFETCH(bool, passes);
        // Both samples pass all checks as loaded, so the business type set below is the only thing
        // that can make the commit fail.
        if (overseas)
            loadValidOverseasSample();
        else
            loadValidSample();
        QKXTemplateImport *target = m_editor->currentGrid();
        const int business = overseas ? 11 : 8;
        target->row(business)->editor.setValue(type);
        QCOMPARE(target->row(business)->editor.combo()->currentText().isEmpty(), type == "0");
        // In the domestic grid column 2 already feeds field 2; two fields may share a column. In
        // the overseas grid it is still free.
        if (column)
            target->chooseColumn(target->row(business)->chooser, 2);
        m_editor->nameEdit()->setText("业务类型");
        if (!passes)
            DialogAnswers::queueMessageBox(0);
        m_editor->on_commit(); // no list page: a commit that passes fills the record
        sImportTemplateInfo *record = m_editor->currentRecord();
        QCOMPARE(boxTexts(), passes ? QStringList() : QStringList{"提示|业务类型为空。"});
        // A refused commit must not touch the record, so its name is still empty.
        QCOMPARE(record->templateName, passes ? QStringLiteral("业务类型") : QString());
        // The default is stored as chosen, also when a column feeds the field: that row keeps "0"
        // in the record.
        if (passes)
            QCOMPARE(ImportTemplateRecords::entryForField(record->mapping, business, overseas)
                         ->defaultField,
                     type);
        else
            QCOMPARE(m_editor->lastHint(),
                     QStringLiteral("必须匹配项不能为空，请匹配字段或填写默认值。"));
    }

    // With the feature off the list follows the table, rail type included. With the feature on but
    // no right the rail type is left out. With the right it moves up behind the first two types,
    // ahead of 经济快递.
    void businessTypes_data()
    {
        QTest::addColumn<bool>("railFeature");
        QTest::addColumn<bool>("authorised");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("feature off")
            << false << false
            << QStringList{"", "标准快递", "特快专递", "经济快递", "高铁次晨", "国际特惠"};
        QTest::newRow("feature on, no right")
            << true << false << QStringList{"", "标准快递", "特快专递", "经济快递", "国际特惠"};
        QTest::newRow("feature on, right")
            << true << true
            << QStringList{"", "标准快递", "特快专递", "高铁次晨", "经济快递", "国际特惠"};
    }

    void businessTypes()
    {
        QFETCH(bool, railFeature);
        QFETCH(bool, authorised);
        QFETCH(QStringList, items);
        // The feature and the right are set before the grids are made, since the lists are filled
        // during construction.
        GlobalData::instance()->setFeature(GlobalData::Feature_HighSpeedRail, railFeature);
        if (authorised)
            hsrAuthorizations.append(HsrAuthorizationRecord());
        for (QKXTemplateImport *g : std::initializer_list<QKXTemplateImport *>{
                 new template_import_gridwidget(db()), new QKXOverTemplate(db())}) {
            // Takes over the grid made in the loop's list, so it is deleted at the end of its
            // turn.
            std::unique_ptr<QKXTemplateImport> owned(g);
            // The business type is field 11 in the overseas grid and field 8 in the domestic one.
            QComboBox *box = g->row(qobject_cast<QKXOverTemplate *>(g) ? 11 : 8)->editor.combo();
            QStringList texts;
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
            QCOMPARE(texts, items);
        }
        // The domestic list keeps the first type current, the overseas one the empty item.
        template_import_gridwidget domestic(db());
        // Value 1 is the first real type, while the blank item above it reads as 0. A new overseas
        // template thus has to be given a type, a domestic one already has it.
        QCOMPARE(domestic.row(8)->editor.value(), QStringLiteral("1"));
        QKXOverTemplate overseas(db());
        QCOMPARE(overseas.row(11)->editor.value(), QStringLiteral("0"));
    }

    // With the English interface the business list shows the reference
    // table's English names (the Chinese one where none is given); the
    // template keeps the id either way.
    void englishBusinessNames()
    {
        db()->query(QStringLiteral("delete from express_business_table"), true);
        // Adds one reference row. Only the id and the two names matter to this test; the other
        // values just complete the record.
        const auto type = [this](int id, const QString &name, const QString &english) {
            return db()->insertBusinessType({id, name, english, "", "", "", "1", "1", "0", "", id,
                                             "", "0", "0"});
        };
        QVERIFY(type(1, "标准快递", "Standard Express"));
        // An English name of nothing but blanks counts as missing, so the Chinese name is shown.
        // Types 5 and 151 get no row at all and fall back in the same way.
        QVERIFY(type(2, "特快专递", "  "));
        QVERIFY(type(152, "国际特惠", "Intl. Economy"));
        // The language is switched only while the two grids are built, because the item texts are
        // fixed at that moment. It is set back before the first check, so a failing check cannot
        // leave the following tests in English.
        GlobalData::instance()->language = GlobalData::Language_English;
        template_import_gridwidget domestic(db());
        QKXOverTemplate overseas(db());
        GlobalData::instance()->language = GlobalData::Language_SimplifiedChinese;
        db()->query(QStringLiteral("delete from express_business_table"), true);
        for (QKXTemplateImport *g : std::initializer_list<QKXTemplateImport *>{&domestic, &overseas}) {
            sMappingRow *row = g->row(g == &overseas ? 11 : 8);
            QComboBox *box = row->editor.combo();
            QStringList texts;
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
            QCOMPARE(texts, (QStringList{"", "Standard Express", "特快专递", "经济快递", "高铁次晨",
                                         "Intl. Economy"}));
            // Choosing by the English text must still give the id 152, and setting the id 1 must
            // find the English item: the name is for display only.
            box->setCurrentIndex(box->findText("Intl. Economy"));
            QCOMPARE(row->editor.value(), QStringLiteral("152"));
            row->editor.setValue("1");
            QCOMPARE(box->currentText(), QStringLiteral("Standard Express"));
        }
    }

    // The payment items read in the interface language (the program's own
    // catalogues); the template keeps the payment code.
    void paymentItemsInTheLanguage_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("中文繁体") << "zh_ch.qm" << QStringList{"", "寄付月結", "寄付現結", "到付現結", "第三方月結"};
        QTest::newRow("English")
            << "en_us.qm"
            << QStringList{"", "Sender pays, monthly", "Sender pays, cash", "Freight collect, cash",
                           "Third party, monthly"};
    }
    void paymentItemsInTheLanguage()
    {
        QFETCH(QString, catalogue);
        QFETCH(QStringList, items);
        QTranslator translator;
        // These are the program's own compiled catalogues, so the test also fails when a payment
        // name is missing from one of them.
        QVERIFY(translator.load(QStringLiteral(NQP_APP_DIR "/") + catalogue));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        template_import_gridwidget domestic(db());
        QKXOverTemplate overseas(db());
        // The grids keep the texts they were built with, so the translator can go before the
        // checks and does not outlast a failing one.
        QCoreApplication::removeTranslator(&translator);
        for (sMappingRow *row : {domestic.row(9), overseas.row(12)}) {
            QComboBox *box = row->editor.combo();
            QStringList texts;
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
            QCOMPARE(texts, items);
            // The blank item stands at index 0, so for these four payments the index and the code
            // agree: index 3 is code 3, and code 2 shows items.at(2).
            box->setCurrentIndex(3);
            QCOMPARE(row->editor.value(), QStringLiteral("3"));
            row->editor.setValue(QStringLiteral("2"));
            QCOMPARE(box->currentText(), items.at(2));
        }
    }

    // Under English and 中文繁体 every row of both grids has a title of its
    // own: the standard and the custom packaging fee are told apart as the
    // display settings tell them, and 易碎宝 has one English name.
    void rowTitlesTellTheFieldsApart_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("standardPack");
        QTest::addColumn<QString>("customPack");
        QTest::addColumn<QString>("fragile");
        QTest::newRow("中文繁体") << 1 << "(標準)包裝服務費/元"
                                  << "(個性化)包裝服務費/元"
                                  << "易碎寶";
        QTest::newRow("English") << 2 << "Packaging fee, standard (yuan)"
                                 << "Packaging fee, custom (yuan)"
                                 << "Fragile Care";
    }
    void rowTitlesTellTheFieldsApart()
    {
        QFETCH(int, language);
        QFETCH(QString, standardPack);
        QFETCH(QString, customPack);
        QFETCH(QString, fragile);
        // Both scope objects are named so that they live until the end of the test. Temporaries
        // would be undone at once, before the grids are built.
        const ClientFontScope font;
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        template_import_gridwidget domestic(db());
        QKXOverTemplate overseas(db());
        // The label holds rich text. It is reduced to plain text, and the star marking a required
        // field is removed, so that only the title itself is compared.
        const auto title = [](QKXTemplateImport *grid, int field) {
            QTextDocument document;
            document.setHtml(grid->row(field)->label->text());
            return document.toPlainText().remove(QStringLiteral(" *")).trimmed();
        };
        QCOMPARE(title(&domestic, 36), standardPack);
        QCOMPARE(title(&domestic, 37), customPack);
        // The display settings name the two fees alike.
        QCOMPARE(standardPack, QCoreApplication::translate("show_setting", "包装服务装费/元"));
        // The third argument is the disambiguation text. It belongs to the lookup, so it has to
        // match the catalogue entry exactly or the source text comes back.
        QCOMPARE(customPack, QCoreApplication::translate("show_setting", "包装服务费/元",
                                                         "custom packaging fee"));
        QVERIFY2(title(&domestic, 33).contains(fragile), qPrintable(title(&domestic, 33)));
        QVERIFY2(title(&domestic, 34).startsWith(fragile), qPrintable(title(&domestic, 34)));
        for (QKXTemplateImport *grid :
             std::initializer_list<QKXTemplateImport *>{&domestic, &overseas}) {
            QHash<QString, int> fields;
            // row() gives null past the last field, which ends the loop. This way both grids are
            // walked without a fixed number of rows.
            for (int field = 0; grid->row(field); ++field) {
                const QString text = title(grid, field);
                // On failure the message names the shared title and both field numbers, since the
                // title alone would not tell which rows collide.
                QVERIFY2(!fields.contains(text),
                         qPrintable(QStringLiteral("%1 names fields %2 and %3")
                                        .arg(text)
                                        .arg(fields.value(text))
                                        .arg(field)));
                fields.insert(text, field);
            }
            // Guards the loop above: if row() gave null early, the titles would pass as distinct
            // without having been compared.
            QVERIFY(fields.size() > 20);
        }
        // Pictures are written only when this variable names a folder; an ordinary run neither
        // shows the grid nor saves anything.
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            domestic.resize(1000, domestic.height());
            domestic.show();
            QVERIFY(QTest::qWaitForWindowExposed(&domestic));
            // The area from field 32 to field 37, which holds the titles compared above. The
            // picture adds 10 pixels above and below, hence the 20 in its height.
            const QRect rows =
                domestic.row(32)->label->geometry().united(domestic.row(37)->label->geometry());
            QVERIFY(
                domestic.grab(QRect(0, rows.top() - 10, domestic.width(), rows.height() + 20))
                    .save(QStringLiteral("%1/import-template-fees-%2.png").arg(dir).arg(language)));
        }
    }

    void defaultSender()
    {
        QVERIFY(db()->exec(
            "insert into user_address (addresser_name, phone, street_info, country_name, is_default, "
            "address_type) values (?, ?, ?, ?, 1, 0);",
            {"王五", "13800001111", "广东省深圳市福田区深南大道", "中国香港"}));
        // A default of the template's own, different from the sender's name, so that the checks
        // can tell which of the two is shown.
        m_domestic->mapping.mustMatch.at(0)->defaultField = "存的姓名";
        grid()->loadTemplate(&m_domestic->mapping);
        m_editor->senderSwitch()->setChecked(true);
        QCOMPARE(grid()->row(0)->editor.value(), QStringLiteral("王五"));
        QCOMPARE(grid()->row(2)->editor.value(), QStringLiteral("广东省深圳市福田区深南大道"));
        // Switching off goes back to the record's own value, as long as the record was not itself
        // saved with the default sender.
        m_editor->senderSwitch()->setChecked(false);
        QCOMPARE(grid()->row(0)->editor.value(), QStringLiteral("存的姓名"));
        // For a record marked as using the default sender there is nothing of its own to go back
        // to, so the field is emptied instead of showing 存的姓名.
        m_domestic->mapping.isDefaultShipper = true;
        grid()->setDefaultSender(false, m_domestic.get());
        QCOMPARE(grid()->row(0)->editor.value(), QString());
        // Overseas: the sender's country is chosen.
        QKXOverTemplate *overseas = m_editor->overseasGrid();
        overseas->setDefaultSender(true, m_overseas.get());
        QCOMPARE(overseas->row(2)->editor.combo()->currentText(), QStringLiteral("中国香港"));
        QCOMPARE(overseas->row(3)->editor.value(), QStringLiteral("广东省深圳市福田区深南大道"));
        m_overseas->mapping.isDefaultShipper = true;
        overseas->setDefaultSender(false, m_overseas.get());
        // A country cannot be left blank like the name, so it falls back to the first entry of the
        // list.
        QCOMPARE(overseas->row(2)->editor.combo()->currentText(), QStringLiteral("中国内地"));
        QCOMPARE(overseas->row(0)->editor.value(), QString());
    }

    void choosingAndReleasingColumns()
    {
        m_editor->headerRows()->setValue(1);
        upload(csv("c.csv", "甲,乙,丙\n"));
        // A reference and not a copy, taken after the upload has made the columns. The used marks
        // read below are the grid's live ones.
        const QVector<sExcelColumn *> &columns = grid()->columns();
        MappingColumnChooser *first = grid()->row(0)->chooser;
        MappingColumnChooser *second = grid()->row(1)->chooser;
        grid()->chooseColumn(first, 0);
        QCOMPARE(first->currentText(), QStringLiteral("甲"));
        QVERIFY(columns.at(0)->used);
        // The first chooser moves from column 0 to column 1. Nobody else shows column 0, so its
        // mark goes.
        grid()->chooseColumn(first, 1); // the previous column is released
        QVERIFY(!columns.at(0)->used);
        QVERIFY(columns.at(1)->used);
        grid()->chooseColumn(second, 1); // shared: stays marked
        QCOMPARE(second->currentText(), QStringLiteral("乙"));
        QVERIFY(columns.at(1)->used);
        grid()->chooseColumn(second, 1); // clicking the shown column gives it up
        QCOMPARE(second->currentText(), QString());
        QCOMPARE(second->count(), 1);
        QVERIFY(columns.at(1)->used); // the first row still shows it
        grid()->chooseColumn(first, 1);
        QVERIFY(!columns.at(1)->used);
        // A row given up is saved as index -1 with an empty title, so the record does not keep the
        // old column.
        grid()->saveTemplate(&m_domestic->mapping);
        QCOMPARE(m_domestic->mapping.mustMatch.at(0)->columnIndex, -1);
        QCOMPARE(m_domestic->mapping.mustMatch.at(0)->columnTitle, QString());
        // A click before any sample shows the hint and no popup.
        template_import_gridwidget fresh(db());
        DialogAnswers::queueMessageBox(0);
        // Calls the chooser's click handler by name through the meta-object system, so the grid
        // need not be shown to receive a mouse click.
        QMetaObject::invokeMethod(fresh.row(0)->chooser, "click_es");
        QCOMPARE(boxTexts(), QStringList{"提示|请上传Excel文件"});
    }

    void storedColumnMissingFromSample()
    {
        // The sample knows only column 0, while the entry refers to column 4 under an old title.
        // The chooser then stays empty, and the next field's default still loads.
        m_domestic->mapping.columnRelation = {{0, "甲"}};
        m_domestic->mapping.mustMatch.at(0)->columnTitle = "旧标题";
        m_domestic->mapping.mustMatch.at(0)->columnIndex = 4;
        m_domestic->mapping.mustMatch.at(1)->defaultField = "13800000000";
        grid()->loadTemplate(&m_domestic->mapping);
        QCOMPARE(grid()->row(0)->chooser->count(), 0);
        QCOMPARE(grid()->row(1)->editor.value(), QStringLiteral("13800000000"));
    }

    void overseasGrid()
    {
        QKXOverTemplate *g = m_editor->overseasGrid();
        QCOMPARE(g->rowCount(), 51);
        // The yuan is the default and heads the list with the Hong Kong dollar second, although
        // the global list begins with the US dollar. The value is the code alone, while the item
        // shows name and code together.
        QCOMPARE(g->row(17)->editor.value(), QStringLiteral("CNY"));
        QCOMPARE(g->row(17)->editor.combo()->itemText(0), QStringLiteral("人民币CNY"));
        QCOMPARE(g->row(17)->editor.combo()->itemText(1), QStringLiteral("港币HKD"));
        QCOMPARE(g->row(18)->editor.value(), QStringLiteral("1"));
        QCOMPARE(g->row(28)->editor.value(), QString());
        QCOMPARE(g->row(47)->editor.value(), QString());
        QCOMPARE(g->row(2)->editor.combo()->count(), 5);
        QCOMPARE(g->row(12)->editor.value(), QString());
        // The zones depend on the business type, so the list is empty as long as none has been
        // chosen.
        QCOMPARE(g->row(45)->editor.combo()->count(), 0);
        // Stored counts are kept; "1" only where none is stored.
        m_overseas->mapping.mustMatch.at(9)->defaultField = "5";
        g->loadTemplate(&m_overseas->mapping);
        // Field 9 keeps the stored 5, and field 10, for which nothing is stored, gets 1.
        QCOMPARE(g->row(9)->editor.value(), QStringLiteral("5"));
        QCOMPARE(g->row(10)->editor.value(), QStringLiteral("1"));
        // Only 寄件必填 is checked.
        m_editor->overseasChoice()->click();
        m_editor->headerRows()->setValue(1);
        upload(csv("o.csv", "a,b,c,d,e,f,g,h,i\n"));
        // For the fields listed, none of which is above 8, the expression comes down to the
        // field's own number: field 5 takes column 5.
        for (int field : {0, 1, 3, 4, 5, 7, 8})
            g->chooseColumn(g->row(field)->chooser, field == 0 ? 0 : field - 0 > 8 ? 8 : field);
        g->row(11)->editor.setValue("1");
        g->row(12)->editor.setValue("2");
        QVERIFY(g->checkMappings());
        // Field 12 is the payment here, and a change from 2 to 1 brings up the card row just as in
        // the domestic grid.
        g->row(12)->editor.setValue(QString("1"));
        QVERIFY(g->cardRowShown());
    }

    void warmZonesFollowBusinessType()
    {
        QVERIFY(db()->exec(
            "insert into tb_warm_zone (express_type, warm_id, warm_name) values (1, 2, '冷藏'), (1, 1, "
            "'常温');"));
        QKXOverTemplate *g = m_editor->overseasGrid();
        // Choosing the type fills the zone list. The rows were stored with zone 2 before zone 1,
        // and the list starts with zone 1, so it follows the zone's number and not the order of
        // storing.
        g->row(11)->editor.setValue("1");
        QComboBox *zones = g->row(45)->editor.combo();
        QCOMPARE(zones->count(), 2);
        QCOMPARE(zones->itemText(0), QStringLiteral("常温"));
        g->row(11)->editor.setValue("2"); // none stored: the list stays
        QCOMPARE(zones->count(), 2);
    }

    void listModel()
    {
        template_import_model model;
        // The tester watches the model's signals and checks its consistency after each change, so
        // a wrong index or row count fails the test even where nothing is compared below.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.headers = QStringList{"", "模板名称", "Excel名称", "备注", "类型", "操作"};
        model.addDelegateColumn(0, true);
        model.resetRows([&] {
            // 22 rows, two more than a page holds. Even numbers are domestic and odd ones
            // overseas; the key k and the id 100 + i both lead back to the row's number.
            for (int i = 0; i < 22; ++i) {
                sImportTemplateInfo *record = ImportTemplateRecords::newTemplate(i % 2 == 1);
                record->templateName = QStringLiteral("模板%1").arg(i);
                record->svrKey = QStringLiteral("k%1").arg(i);
                model.addTemplateRow(record, 100 + i, record->svrKey);
            }
        });
        // rowCount() covers only the page on display, totalRows() the whole list.
        QCOMPARE(model.rowCount(), 20);
        QCOMPARE(model.index(0, 4).data().toString(), QStringLiteral("内地模板"));
        QCOMPARE(model.index(1, 4).data().toString(), QStringLiteral("境外件模板"));
        // Row 21 lies on the second page, so the search by key is not limited to the page shown.
        QCOMPARE(model.templateByKey("k21")->templateName, QStringLiteral("模板21"));
        QVector<sImportTemplateInfo *> checked;
        QStringList keys;
        QVector<int> ids;
        // With nothing ticked both calls return false, which lets a caller tell an empty choice
        // from a successful one.
        QVERIFY(!model.checkedTemplates(checked));
        QVERIFY(!model.takeCheckedRows(keys, ids));
        model.rowItem(3)->checked = true;
        QVERIFY(model.checkedTemplates(checked));
        QCOMPARE(checked.size(), 1);
        // Hands back the keys and ids of the ticked rows and removes the rows: row 3 gives k3 and
        // 103, and 22 rows become 21.
        QVERIFY(model.takeCheckedRows(keys, ids));
        QCOMPARE(keys, QStringList{"k3"});
        QCOMPARE(ids, QVector<int>{103});
        QCOMPARE(model.totalRows(), 21);
        // Pages count from 0. After the removal the model stands on the last page, which holds 21
        // - 20 = 1 row.
        QCOMPARE(model.currentPage(), 1);
        QCOMPARE(model.rowCount(), 1);
        // templateAt() counts over the whole list, not the page. With row 3 gone its place is
        // taken by the former row 4.
        QCOMPARE(model.templateAt(3)->templateName, QStringLiteral("模板4"));
        // Ticks the rows of all pages, not just the single one on display: the next call takes all
        // 21 and leaves nothing.
        model.setAllChecked(true);
        QVERIFY(model.takeCheckedRows(keys, ids));
        QCOMPARE(model.totalRows(), 0);
        // An empty list goes back to page 0, so no page number points past the end.
        QCOMPARE(model.currentPage(), 0);
        QCOMPARE(model.rowCount(), 0);
    }
};

NQP_TEST_MAIN(ImportTemplateEditorTest)
#include "tst_importtemplateeditor.moc"
