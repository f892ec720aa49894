// The address book's workbooks: export after the identity check, import
// through the import dialog, the record check the dialog runs for every
// row, and the downloads of the blank templates and of the error workbook.
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "AddressBookBase.h"
#include "AddressBookJson.h"
#include "AddressBookView.h"
#include "im_emport_excel.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/CsvText.h"
#include "common/HelperFunctions.h"
#include "common/kx_excel_fast.h"
#include "common/libxl_controller.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"
#include "communication/HttpCommObject.h"
#include "communication/LinkDownload.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"

namespace {
// The two workbook paths are appended to AppPaths::appDir() and kErrorWorkbookPath to the host
// URL; the leading slash is the only separator those joins add.
const QString kExportTemplate = QStringLiteral("/excel/address_book.xls");
const QString kErrorWorkbook = QStringLiteral("/excel/addressbooks_error.xls");
const QString kErrorWorkbookPath = QStringLiteral("/kx_nqp_sysbar/tiUserAddres/f45");

// Calls a main window slot by its name, queued: it runs when the event loop gets to it, and a
// start posted before a stop also runs before it. Without a main window, or with an object of
// another class there, nothing happens.
void callMainWindowSlot(const char *slot)
{
    QObject *window = GlobalData::instance()->mainWindow;
    if (window && window->inherits("MainWindow"))
        QMetaObject::invokeMethod(window, slot, Qt::QueuedConnection);
}

// Cuts at the last slash: "C:/a/b.xls" gives "C:/a". A path without a slash comes back whole,
// since left(-1) returns the entire string.
QString folderOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

// A column of -1 (title not found) and a row shorter than the title row both read as an empty
// cell, so callers need no range check of their own.
QString cellText(const QVariantList &row, int column)
{
    return column >= 0 && column < row.size() ? row.at(column).toString() : QString();
}
} // namespace

// Collects the title row, any blank rows after it and the first data row. The callback returns
// true to read on: the title row fills columns and ends the reading if a needed column is absent,
// later rows end it as soon as one is not blank. The rows read so far stay in rows whatever the
// result.
bool AddressBookBase::readCsvHead(const QString &path, QList<QVariantList> &rows,
                                  QString *refusal)
{
    QList<int> columns;
    return CsvText::streamFile(
        path,
        [&](QVariantList &row, double) {
            rows << row;
            if (rows.size() == 1) {
                columns = importColumns(row);
                return importColumnsUsable(columns);
            }
            return isBlankImportRow(row, columns);
        },
        refusal, CsvText::Use::Look);
}

// ---------------------------------------------------------------- record check

bool AddressBookBase::isAllDigits(const QString &text)
{
    // Empty text is not "all digits"; the callers test for emptiness separately and give it
    // another message.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // ASCII is compared directly, anything beyond it by Unicode category, so a name written in
        // full-width digits is caught too.
        if (c.unicode() < 0x80) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        } else if (c.category() != QChar::Number_DecimalDigit) {
            return false;
        }
    }
    return true;
}

// Accepts 1 to 30 characters out of ASCII digits, space, plus, minus and slash. Full-width digits,
// which isAllDigits counts as digits, are refused here.
bool AddressBookBase::isValidPhone(const QString &text)
{
    if (text.isEmpty() || text.size() > 30)
        return false;
    for (const QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digit && c != QLatin1Char(' ') && c != QLatin1Char('+') && c != QLatin1Char('-')
            && c != QLatin1Char('/'))
            return false;
    }
    return true;
}

// Trims the text and takes one leading country word off it, in place. The result is false when
// nothing is left after trimming, and the text is then empty.
bool AddressBookBase::stripChinaPrefix(QString &text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    // The four-character word must be tested first: "中国大陆广东" would otherwise match "中国", lose two
    // characters and keep "大陆广东".
    if (text.startsWith(QStringLiteral("中国大陆")))
        text.remove(0, 4);
    else if (text.startsWith(QStringLiteral("中国")) || text.startsWith(QStringLiteral("大陆")))
        text.remove(0, 2);
    return true;
}

// Returns an empty string for a usable record, otherwise the text of the first rule it breaks. It
// also normalises the record as it goes: address and country are rewritten in place, and what was
// changed before a refusal stays changed.
QString AddressBookBase::checkAddressRecord(sAddressInfo &record, int)
{
    if (record.addresser_name.isEmpty() || (record.phone.isEmpty() && record.mobile.isEmpty())
        || (record.address.isEmpty() && record.street_info.isEmpty()))
        return tr("姓名、联系方式、地址都不能为空。");
    if (isAllDigits(record.addresser_name))
        return tr("姓名不能全是数字。");
    // A reference, not a copy: the cleaning here and the prefix removal at the end land in
    // whichever field held the text, address first, street_info when address is empty.
    QString &address = record.address.isEmpty() ? record.street_info : record.address;
    address = removeControlChars(address);
    if (isAllDigits(address))
        return tr("地址不能全是数字。");
    // One number is checked: the mobile number if there is one, otherwise the phone number.
    if (!isValidPhone(record.mobile.isEmpty() ? record.phone : record.mobile))
        return tr("请填写正确有效的联系方式。");
    QString &country = record.country_name;
    // The country is brought to the spelling used for the lookup below before it is looked up:
    // empty, "中国大陆" and "CN" become "中国内地", and "香港" becomes "中国香港". Looking it up first would
    // refuse these inputs unless the list held them too.
    if (country.isEmpty() || country == QStringLiteral("中国大陆")
        || country == QStringLiteral("CN"))
        country = QStringLiteral("中国内地");
    if (country == QStringLiteral("香港") || country == QStringLiteral("台湾")
        || country == QStringLiteral("澳门"))
        country.prepend(QStringLiteral("中国"));
    if (!GlobalData::instance()->countries.contains(country))
        return tr("请填写有效的国家/地区");
    if (record.post_code.size() > 16)
        return tr("邮政编码最大只支持16位长度");
    // The length is taken before the country word goes: "中国广东省广州市" has 8 characters and passes,
    // though 6 of them remain in the record.
    if (address.size() < 8 || address.size() > 256)
        return tr("地址长度不能小于8位或者大于256位");
    if (record.id_number.size() > 64)
        return tr("证件号码不能多于64位");
    // Last, because it shortens the address; its refusal is for text made of white space alone.
    if (!stripChinaPrefix(address))
        return tr("此地址无效");
    return QString();
}

// ---------------------------------------------------------------- workbook rows

QList<int> AddressBookBase::importColumns(const QVariantList &titles)
{
    static const QStringList words{
        QStringLiteral("联系人"), QStringLiteral("公司"),     QStringLiteral("手机号码"),
        QStringLiteral("地址"),   QStringLiteral("备注"),     QStringLiteral("联系电话"),
        QStringLiteral("国家"),   QStringLiteral("邮箱"),     QStringLiteral("邮政编码"),
        QStringLiteral("统编号"), QStringLiteral("证件类型"), QStringLiteral("证件号码")};
    QList<int> columns;
    for (int i = 0; i < ImportColumnCount; ++i)
        columns << -1;
    for (int i = 0; i < titles.size(); ++i) {
        const QString title = titles.at(i).toString();
        for (int field = 0; field < words.size(); ++field) {
            // A title goes to the first word it contains, so "公司地址" counts as the company, not the
            // address. If two titles match the same field, the column further right wins.
            if (title.contains(words.at(field))) {
                columns[field] = i;
                break;
            }
        }
    }
    return columns;
}

// Contact, address, country and at least one of mobile and phone must have a column. The size is
// tested first because at() may not be called beyond the end of a shorter list.
bool AddressBookBase::importColumnsUsable(const QList<int> &columns)
{
    return columns.size() == ImportColumnCount && columns.at(ImportContact) >= 0
           && columns.at(ImportAddress) >= 0 && columns.at(ImportCountry) >= 0
           && (columns.at(ImportMobile) >= 0 || columns.at(ImportPhone) >= 0);
}

// Judges a row by contact, address and a single number column: mobile if the sheet has that
// column, otherwise phone. Text in other columns alone, such as a remark or a country, leaves the
// row blank. columns must have its full length.
bool AddressBookBase::isBlankImportRow(const QVariantList &row, const QList<int> &columns)
{
    const int phoneColumn =
        columns.at(ImportMobile) >= 0 ? columns.at(ImportMobile) : columns.at(ImportPhone);
    return cellText(row, columns.at(ImportContact)).isEmpty()
           && cellText(row, columns.at(ImportAddress)).isEmpty()
           && cellText(row, phoneColumn).isEmpty();
}

// Drops the title row and the blank rows. sheetRows, if given, runs parallel to the result and
// keeps each row's number in the sheet.
QList<QVariantList> AddressBookBase::importDataRows(const QList<QVariantList> &rows,
                                                    const QList<int> &columns,
                                                    QList<int> *sheetRows)
{
    QList<QVariantList> data;
    for (int i = 1; i < rows.size(); ++i) {
        const QVariantList &row = rows.at(i);
        if (isBlankImportRow(row, columns))
            continue;
        data << row;
        // Index 0 is sheet row 1, hence i + 1: with titles, a blank row and one entry, the entry
        // has index 2 and is noted as row 3.
        if (sheetRows)
            *sheetRows << i + 1;
    }
    return data;
}

// Gives exactly 12 cells, cutting or padding as needed, which also makes index 10 valid below.
// That cell's identity code becomes its Chinese name, and any code other than ID and PASSPORT
// becomes empty. It runs on the export's worker thread, so it must not touch the GUI.
QVariantList AddressBookBase::exportRow(const QVariantList &c)
{
    QVariantList row = c.mid(0, 12);
    while (row.size() < 12)
        row << QString();
    const QString idType = row.at(10).toString();
    row[10] = idType == QLatin1String("ID")         ? QStringLiteral("身份证")
              : idType == QLatin1String("PASSPORT") ? QStringLiteral("护照")
                                                    : QString();
    // Cells of other types become strings, and a null value becomes an empty one.
    for (QVariant &cell : row)
        cell = cell.toString();
    return row;
}

// ---------------------------------------------------------------- export

bool AddressBookBase::writeBelowTemplate(const QString &templatePath, const QString &path,
                                         const QList<QVariantList> &rows, bool *diskFull)
{
    // Cleared first, so that a false result with the flag unset means a failure other than a full
    // disk; exportExcel decides on its second attempt by that.
    if (diskFull)
        *diskFull = false;
    if (path.endsWith(QLatin1String(".xls")) || path.endsWith(QLatin1String(".et")))
        return libxl_controller::exportIntoCopy(templatePath, path, 1, 0, rows, diskFull);
    // Another kind cannot hold a copy of the binary template: its title row
    // goes first into a new workbook, so that the file imports again.
    QList<QVariantList> table;
    if (!libxl_controller::importRows(templatePath, table) || table.isEmpty())
        return false;
    // Just the template's first row is taken over; anything below it is left out.
    table = table.mid(0, 1) + rows;
    return libxl_controller::exportRows(path, 0, 0, table, true, diskFull);
}

void AddressBookBase::exportExcel(bool receiver)
{
    // -2 asks for the check again; of the other answers only 1 lets the export go on.
    int answer = checkIdentity(false);
    while (answer == -2)
        answer = checkIdentity(false);
    if (answer != 1 || !db)
        return;
    GlobalData *data = GlobalData::instance();
    const QString name =
        (receiver ? tr("通讯录收件人_") : tr("通讯录寄件人_"))
        + Clock::now().toString(QStringLiteral("yyyy.MM.dd-hh.mm.ss"));
    const QString path =
        FileDialogs::getSaveWorkbookName(nullptr, tr("导出Excel"), data->lastDirectory() + "/" + name,
                                         QStringLiteral("excel(*.xls *.xlsx)"));
    if (path.isEmpty())
        return;
    data->setLastDirectory(folderOf(path));

    // The rows are read, after the marks that came before, and written off the
    // GUI thread, the clerk waiting under the busy overlay: the checked rows
    // the list shows, or the whole book.
    struct Outcome
    {
        int rows = 0;
        bool written = false;
        bool diskFull = false;
    };
    // Shared by both callbacks: the first fills it on the worker thread, the second reads it
    // afterwards, and it lives as long as either holds it.
    auto outcome = std::make_shared<Outcome>();
    DatabaseOperator *database = db;
    // A copy, like the database pointer above: the worker reads no members of this page, whose
    // filter may change meanwhile.
    const DatabaseOperator::AddressBookFilter rowsOf = filter;
    const QString templatePath = AppPaths::appDir() + kExportTemplate;
    runLong(
        [database, rowsOf, path, templatePath,
         outcome](const std::function<bool(qint64, qint64)> &progress) {
            QList<QVariantList> read;
            // progress returns false to stop, while the reader's callback returns true to stop,
            // hence the negation. A read that does not finish leaves outcome as it began, with
            // written false.
            if (database->addressExportRows(rowsOf, read,
                                            {-1, [&progress] { return !progress(0, 1); }, nullptr})
                != DatabaseOperator::BookRead::Done)
                return;
            QList<QVariantList> rows;
            rows.reserve(read.size());
            for (const QVariantList &row : qAsConst(read))
                rows << exportRow(row);
            // Frees the raw rows before the workbook is built, so that a large book is not held
            // twice during the write.
            read.clear();
            // The workbook is made whole beside the chosen path before it
            // replaces a file there; a refused write leaves that file as it was.
            bool written = false;
            bool diskFull = false;
            if (QFile::exists(templatePath))
                written = writeBelowTemplate(templatePath, path, rows, &diskFull);
            // Without a template, or if writing with it failed, the rows go out without a title
            // row. After a full disk there is no second attempt.
            if (!written && !diskFull)
                written = libxl_controller::exportRows(path, 0, 0, rows, true, &diskFull);
            outcome->rows = rows.size();
            outcome->written = written;
            outcome->diskFull = !written && diskFull;
        },
        [this, outcome, path] {
            if (!outcome->written) {
                CLIENT_LOG("错误", LogModule::kSettings, QStringLiteral("导出通讯录数据失败。"));
                message_box::information(
                    this, tr("失败"),
                    DatabaseOperator::refusalText(tr("导出失败"), outcome->diskFull), tr("确定"));
                return;
            }
            CLIENT_LOG("运行", LogModule::kSettings,
                       QStringLiteral("导出通讯录数据，总共导出%1条，文件名：%2")
                           .arg(outcome->rows)
                           .arg(path));
            recordExport(outcome->rows);
            message_box::information(this, tr("导出成功"), tr("成功导出%n条数据", nullptr, outcome->rows),
                                     tr("确定"));
        },
        true);
}

void AddressBookBase::recordExport(int rowCount)
{
    OrderExportInfo info;
    info.exportTime = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    info.exportConditions = QStringLiteral("");
    info.orderRecords = rowCount;
    info.exportType = 3;
    statistical_recorder::instance()->addExportRecord(info);
}

// ---------------------------------------------------------------- import

void AddressBookBase::importExcel(QWidget *page, bool receiver)
{
    // The upload of new entries lets the import in between two pages and
    // sends what it stored afterwards; the synchronisation is waited for.
    if (GlobalData::instance()->isBackgroundSyncRunning()) {
        message_box::information(page, tr("警告"), tr("后台正在处理数据，请稍后再试"), tr("确定"));
        return;
    }
    // The import may start later, between two upload pages. If the page is gone by then, the
    // guarded pointer is null and the import is dropped.
    const QPointer<QWidget> target(page);
    runBetweenPages([this, target, receiver] {
        if (target)
            importExcelNow(target, receiver);
    });
}

// Tries kx_excel_fast first, then a reader chosen by the file's suffix. Either way rows begins
// with the title row, which is checked before the modal dialog takes over the rows, or the path of
// a CSV file.
void AddressBookBase::importExcelNow(QWidget *page, bool receiver)
{
    GlobalData *data = GlobalData::instance();
    const QString path = FileDialogs::getOpenFileName(
        page, QString(), data->lastDirectory(), QStringLiteral("excel(*.xls *.xlsx *.csv *.et)"));
    if (path.isEmpty())
        return;
    data->setLastDirectory(folderOf(path));

    QList<QVariantList> rows;
    bool read = false;
    {
        kx_excel_fast automation;
        if (automation.open(path)) {
            automation.setCurrentSheet(1);
            read = automation.readAll(rows);
        }
        automation.close();
    }
    // A CSV file is read here only up to its first data row; the import
    // dialog reads it a slice at a time, so its length sets no limit.
    bool csv = false;
    // A sheet that was read but is empty does not come here; it ends at the message about empty
    // data below.
    if (rows.isEmpty() && !read) {
        if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
            csv = true;
            QString refusal;
            // False with an empty refusal is no error: the rows read so far go on to the checks
            // below, which reject an unsuitable title row.
            if (!readCsvHead(path, rows, &refusal) && !refusal.isEmpty()) {
                CLIENT_LOG("错误", LogModule::kSettings,
                           QStringLiteral("导入通讯录失败：%1，文件名：%2").arg(refusal, path));
                message_box::information(page, tr("导入失败"), refusal, tr("确定"));
                return;
            }
        } else if (!libxl_controller::importRows(path, rows)) {
            CLIENT_LOG("错误", "打印发货", QStringLiteral("[libxl] 导入数据失败!"));
            message_box::information(page, tr("导入失败"),
                                     tr("导入文件失败, 请尝试使用更高版本的办公软件！"),
                                     tr("确定"));
            return;
        }
    }
    // Four is the least that importColumnsUsable can accept: contact, address, country and one
    // number.
    if (rows.isEmpty() || rows.first().size() < 4) {
        message_box::information(page, tr("错误"), tr("数据行为空或者列数少于4！"), tr("确定"));
        return;
    }
    const QList<int> columns = importColumns(rows.first());
    if (!importColumnsUsable(columns)) {
        message_box::information(
            page, tr("错误"), tr("上传的Excel文件与系统模板文件不匹配，请使用系统模板文件上传。"),
            tr("确定"));
        return;
    }
    QList<int> sheetRows;
    // For a CSV file this only tells whether there is a data row at all, as rows holds just its
    // head; the count comes from the dialog after it has run.
    const QList<QVariantList> dataRows = importDataRows(rows, columns, &sheetRows);
    if (dataRows.isEmpty())
        return;
    const QString book = receiver ? QStringLiteral("收件人") : QStringLiteral("寄件人");
    if (view->model() && !csv)
        CLIENT_LOG("运行", LogModule::kSettings,
                   QStringLiteral("批量导入%1信息，总共：%2，文件名：%3")
                       .arg(book)
                       .arg(dataRows.size())
                       .arg(path));

    {
        im_export_excel_widget dialog(addressType, page);
        if (csv)
            dialog.startCsvImport(path, columns, this);
        else
            dialog.startImport(dataRows, columns, this, sheetRows);
        dialog.exec();
        if (csv && view->model())
            CLIENT_LOG("运行", LogModule::kSettings,
                       QStringLiteral("批量导入%1信息，总共：%2，文件名：%3")
                           .arg(book)
                           .arg(dialog.readCount())
                           .arg(path));
    }
    // Runs after the dialog is closed and destroyed, whether or not it stored anything.
    refreshList(addressType);
    ensureErrorWorkbook();
}

// ---------------------------------------------------------------- downloads

void AddressBookBase::ensureErrorWorkbook()
{
    if (QFile::exists(AppPaths::appDir() + kErrorWorkbook))
        return;
    requestObject->sendRequest(GlobalData::hostUrl() + kErrorWorkbookPath, QByteArray(), false,
                               true, ErrorWorkbookRequest);
    // requestObject also serves requestTemplate, and requestType remembers only the latest
    // request, so a second one replaces the kind noted here.
    requestType = ErrorWorkbookRequest;
}

void AddressBookBase::requestTemplate(const QString &url)
{
    requestObject->sendRequest(url, QByteArrayLiteral("{}"), false, true, TemplateRequest);
    requestType = TemplateRequest;
}

void AddressBookBase::saveTemplateAs(QWidget *parent, const QString &url, bool receiver)
{
    if (url.isEmpty())
        return;
    GlobalData *data = GlobalData::instance();
    const QString path = FileDialogs::getSaveWorkbookName(
        parent, tr("保存文件"),
        data->lastDirectory() + "/"
            + (receiver ? tr("收件人模板") : tr("寄件人模板")) + QStringLiteral(".xls"),
        QStringLiteral("excel(*.xls *.xlsx)"));
    if (path.isEmpty())
        return;
    data->setLastDirectory(folderOf(path));
    downloadFile(url, path);
}

// Shows the main window's loading state until the fetch answers, then reports through
// fileDownloaded, for a failure as well, with saved telling which. An empty url returns before any
// of this, so no signal follows.
void AddressBookBase::downloadFile(const QString &url, const QString &path)
{
    if (url.isEmpty())
        return;
    callMainWindowSlot("slot_startLoading");
    LinkDownload::fetch(
        &networkManager, url, path, this,
        [this, path](LinkDownload::Result result, const QString &error) {
            // Comes before the result is looked at, so that a failed download ends the loading
            // state too.
            callMainWindowSlot("slot_stopLoading");
            const bool saved = result == LinkDownload::Result::Saved;
            if (!saved)
                CLIENT_LOG("错误", LogModule::kSettings,
                           QStringLiteral("[响应] 下载文件失败：") + error);
            emit fileDownloaded(path, saved);
        },
        requestObject->timeout());
}
