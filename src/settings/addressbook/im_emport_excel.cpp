/*
 * Imports address rows into the user's database off the GUI thread, shows the outcome and exports
 * the rows that failed. A start method stores the inputs and runs importRows() on the thread pool,
 * which passes slices to storeSlice() inside one transaction, so an import is kept whole or not at
 * all. Inputs and results are plain members without a lock: the task owns them while importing is
 * set, and the GUI thread reads them after the watcher reports the end. Closing is refused until
 * then, because the task works on the dialog itself.
 */
#include "im_emport_excel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrentRun>

#include "AddressBookBase.h"
#include "common/ClientLog.h"
#include "common/CsvText.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/TitleBar.h"
#include "common/WholeFileWrite.h"
#include "common/kx_excel_fast.h"
#include "common/libxl_controller.h"
#include "common/message_box.h"
#include "common/widgets/Labels.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"

namespace {

// A position outside the row, such as a cell missing at the end of a short row, reads as empty, so
// callers need no bounds check of their own.
QString cell(const QVariantList &row, int position)
{
    return position >= 0 && position < row.size() ? row.at(position).toString().trimmed()
                                                  : QString();
}
} // namespace

im_export_excel_widget::im_export_excel_widget(int type, QWidget *parent)
    : QDialog(parent), addressType(type)
{
    setObjectName(QStringLiteral("im_export_excel_widget"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    const QPixmap background(QStringLiteral(":/im_export/im_export/import_bk.png"));
    pal.setBrush(QPalette::Window, QBrush(background));
    setPalette(pal);
    setAutoFillBackground(true);
    // A brush repeats its picture over a larger area, so the window takes the picture's own size.
    resize(background.size());
    setStyleSheet(QStringLiteral("#im_export_excel_widget{ border:1px blue }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    titleBar = new TitleBar(QStringLiteral(":/show_setting/show_setting/setting.png"), title, this);
    titleBar->setFixedHeight(30);
    titleBar->setBackgroundColor(QColor(28, 129, 219));
    titleBar->hideMinMaxButtons();
    titleBar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                  QStringLiteral(":/show_setting/show_setting/close_hover.png"));
    layout->addWidget(titleBar);

    auto *header = new QWidget(this);
    header->setFixedHeight(90);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(60, 5, 60, 20);
    headerRow->setSpacing(15);
    auto *uploadIcon = new QLabel(header);
    const QPixmap upload(QStringLiteral(":/im_export/im_export/upload.png"));
    uploadIcon->setPixmap(upload);
    uploadIcon->setFixedSize(upload.size());
    auto *headerText = new QLabel(tr("导入文件"), header);
    headerText->setStyleSheet(QStringLiteral("color:white;"));
    headerRow->addWidget(uploadIcon);
    headerRow->addWidget(headerText);
    headerRow->addStretch();
    layout->addWidget(header);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("importProgress"));
    progressBar->setValue(0);
    progressBar->setStyleSheet(QStringLiteral(
        "QProgressBar{ border: 0px solid grey; text-align: center; background-color: #bbbbbb; "
        "}QProgressBar::chunk{background-color: #3ca0fa; }"));
    auto *progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->addWidget(progressBar);
    layout->addLayout(progressRow);

    auto *result = new QWidget(this);
    result->setMinimumHeight(150);
    auto *resultColumn = new QVBoxLayout(result);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    auto *resultRow = new QHBoxLayout;
    resultRow->setContentsMargins(60, 20, 60, 20);
    resultRow->setSpacing(15);
    auto *searchIcon = new QLabel(result);
    const QPixmap search(QStringLiteral(":/im_export/im_export/search.png"));
    searchIcon->setPixmap(search);
    searchIcon->setFixedSize(search.size());
    auto *resultTitle = new QLabel(tr("导入结果"), result);
    resultTitle->setStyleSheet(QStringLiteral("color:rgb(37, 131, 216);"));
    statusLabel = new QLabel(tr("正在导入，请稍等"), result);
    statusLabel->setObjectName(QStringLiteral("importStatus"));
    exportLink = new hyper_label(result);
    exportLink->setObjectName(QStringLiteral("exportFailed"));
    exportLink->setText(QStringLiteral("<a style='color:green;' href = com>") + tr("导出失败数据")
                        + QStringLiteral("</a>"));
    // slot_importFinished() shows the link after a run that was not refused, even with no failed
    // rows; view_fail_data() then returns at once.
    exportLink->hide();
    resultRow->addWidget(searchIcon);
    resultRow->addWidget(resultTitle);
    resultRow->addWidget(statusLabel);
    resultRow->addWidget(exportLink);
    resultRow->addStretch();
    resultColumn->addLayout(resultRow);
    // What the import changed without refusing, below the counts.
    cleanedLabel = new QLabel(result);
    cleanedLabel->setObjectName(QStringLiteral("importCleaned"));
    cleanedLabel->setWordWrap(true);
    cleanedLabel->setStyleSheet(QStringLiteral("QLabel{color:#e6a23c;}"));
    cleanedLabel->hide();
    // Why nothing was imported, where the counts would be followed.
    refusalLabel = new QLabel(result);
    refusalLabel->setObjectName(QStringLiteral("importRefusal"));
    refusalLabel->setWordWrap(true);
    refusalLabel->setStyleSheet(QStringLiteral("QLabel{color:red;}"));
    refusalLabel->hide();
    auto *cleanedRow = new QVBoxLayout;
    cleanedRow->setContentsMargins(60, 0, 60, 10);
    cleanedRow->addWidget(cleanedLabel);
    cleanedRow->addWidget(refusalLabel);
    resultColumn->addLayout(cleanedRow);
    doneButton = new QPushButton(tr("导入中..."), result);
    doneButton->setObjectName(QStringLiteral("importDone"));
    doneButton->setFixedSize(140, 35);
    // Stays disabled until slot_importFinished(), in step with closeEvent(), which ignores a close
    // while the import runs.
    doneButton->setEnabled(false);
    doneButton->setStyleSheet(QStringLiteral(
        "QPushButton{ border-image: url(:/im_export/im_export/save.png);color:white;}"));
    resultColumn->addWidget(doneButton, 0, Qt::AlignHCenter);
    resultColumn->addStretch();
    layout->addWidget(result);
    layout->addStretch();

    connect(exportLink, &hyper_label::clicked, this, &im_export_excel_widget::view_fail_data);
    connect(doneButton, &QPushButton::clicked, this, &QDialog::close);
    connect(titleBar, &TitleBar::titleClose, this, &QDialog::close);
    // Connected before a start method calls setFuture(), so that even a very short import cannot
    // end unnoticed. The watcher delivers the signal on the GUI thread.
    connect(&watcher, &QFutureWatcher<void>::finished, this,
            &im_export_excel_widget::slot_importFinished);
    // The signal is emitted from the worker thread. The automatic connection queues setValue() to
    // the progress bar's own thread, so the task never touches the widget.
    connect(this, &im_export_excel_widget::importChanged, progressBar, &QProgressBar::setValue);
}

im_export_excel_widget::~im_export_excel_widget()
{
    // The task reads this dialog's members until it ends.
    watcher.waitForFinished();
}

// Takes the rows of a sheet that is already read. The inputs are copied into members before the
// task starts, since importRows() reads them on another thread; a call during an import is
// ignored, as it would replace them under the running task. sheetRows gives the sheet's row number
// of each data row and counts only when it has as many entries as dataRows. The owner and its
// database must stay alive until the import ends.
void im_export_excel_widget::startImport(const QList<QVariantList> &dataRows,
                                         const QList<int> &positions, AddressBookBase *owner,
                                         const QList<int> &sheetRows)
{
    if (importing)
        return;
    rows = dataRows;
    rowNumbers = sheetRows;
    // An empty csvPath is what makes importRows() take the rows list instead of a file.
    csvPath.clear();
    columnPositions = positions;
    page = owner;
    importing = true;
    watcher.setFuture(QtConcurrent::run([this] { importRows(); }));
}

// Hands over just the path; the file is read inside the task, so a large one does not hold up the
// window. The path must not be empty: importRows() would then take the cleared rows list and
// finish with zero counts.
void im_export_excel_widget::startCsvImport(const QString &path, const QList<int> &positions,
                                            AddressBookBase *owner)
{
    if (importing)
        return;
    rows.clear();
    rowNumbers.clear();
    csvPath = path;
    columnPositions = positions;
    page = owner;
    importing = true;
    watcher.setFuture(QtConcurrent::run([this] { importRows(); }));
}

// Builds a record from one row. positions maps an Import column to its place in the row, and -1
// means the file has no such column; a field without a column keeps the value sAddressInfo starts
// with.
sAddressInfo im_export_excel_widget::convertRow(const QVariantList &row,
                                                const QList<int> &positions, int addressType)
{
    using B = AddressBookBase;
    sAddressInfo info;
    // value(column, -1) also covers a positions list too short to reach the column, so at() is
    // called only with an index that exists.
    auto take = [&](int column, QString &field) {
        if (positions.value(column, -1) >= 0)
            field = cell(row, positions.at(column));
    };
    take(B::ImportContact, info.addresser_name);
    take(B::ImportCompany, info.compant);
    take(B::ImportAddress, info.address);
    take(B::ImportRemark, info.remark);
    take(B::ImportCountry, info.country_name);
    // The default country is for an empty cell under an existing column; without the column this
    // leaves the field alone.
    if (positions.value(B::ImportCountry, -1) >= 0 && info.country_name.isEmpty())
        info.country_name = QStringLiteral("中国内地");
    take(B::ImportEmail, info.email);
    take(B::ImportPostCode, info.post_code);
    take(B::ImportSerialCode, info.serial_code);
    if (positions.value(B::ImportIdType, -1) >= 0) {
        const QString type = cell(row, positions.at(B::ImportIdType));
        // Other texts give an empty type, the code itself included: a cell that holds "ID" is not
        // taken over. failedExportRows() turns the codes back into these two words.
        info.id_type = type == QStringLiteral("身份证") ? QStringLiteral("ID")
                       : type == QStringLiteral("护照") ? QStringLiteral("PASSPORT")
                                                        : QString();
    }
    take(B::ImportIdNumber, info.id_number);
    const bool hasMobile = positions.value(B::ImportMobile, -1) >= 0;
    const bool hasPhone = positions.value(B::ImportPhone, -1) >= 0;
    const QString mobile = hasMobile ? cell(row, positions.at(B::ImportMobile)) : QString();
    const QString phone = hasPhone ? cell(row, positions.at(B::ImportPhone)) : QString();
    // With both columns present, each number stands in for a missing other one: an empty phone and
    // the mobile 555 give 555 in both fields. The second assignment may read info.phone because
    // the first has just settled it; two empty cells leave both empty.
    if (hasMobile && hasPhone) {
        info.phone = phone.isEmpty() ? mobile : phone;
        info.mobile = mobile.isEmpty() ? info.phone : mobile;
    } else if (hasMobile) {
        info.mobile = mobile;
        info.phone = mobile;
    } else if (hasPhone) {
        info.phone = phone;
        info.mobile = phone;
    }
    info.operate_type = 1;
    info.address_type = addressType;
    return info;
}

// Cleans the record in place and returns the titles of the fields that held a surrogate, half of a
// character outside the Basic Multilingual Plane such as an emoji. A field is named once however
// many it held. removeControlChars() runs on the three fields in either case, and a change to a
// field without surrogates is not reported.
QStringList im_export_excel_widget::cleanImportedRecord(sAddressInfo &record)
{
    QStringList titles;
    auto clean = [&titles](QString &field, const QString &title) {
        for (const QChar c : qAsConst(field)) {
            if (c.isSurrogate()) {
                titles << title;
                break;
            }
        }
        field = removeControlChars(field);
    };
    clean(record.addresser_name, tr("联系人"));
    clean(record.compant, tr("公司"));
    clean(record.address, tr("地址"));
    return titles;
}

// Converts, cleans and checks the rows of a slice, stores the good ones in one call and adds the
// others to failedRows in file order. sliceRows holds the row numbers shown to the clerk, and
// percent turns a place in the slice into the progress of the whole import. False means that the
// write to the user's file was lost; stored and failedRows are then left as they were, and
// importRows() gives up the run.
bool im_export_excel_widget::storeSlice(const QList<QVariantList> &slice,
                                        const QList<int> &sliceRows,
                                        const std::function<int(int)> &percent)
{
    DatabaseOperator *db = page->db;
    // The rows the check passed go to the store; those it refused wait with
    // their place in the slice, so that the refused rows keep the file's order.
    QVector<sAddressInfo> good;
    QVector<int> goodAt;
    QVector<ImportFailedRow> refused;
    QVector<int> refusedAt;
    good.reserve(slice.size());
    goodAt.reserve(slice.size());
    for (int i = 0; i < slice.size(); ++i) {
        sAddressInfo copy = convertRow(slice.at(i), columnPositions, addressType);
        const QStringList titles = cleanImportedRecord(copy);
        for (const QString &title : titles) {
            // The total goes on counting past the limit, so the list stays bounded while the
            // number shown to the clerk stays right.
            if (++cleanedTotal <= kMaxCleanedListed)
                cleaned << tr("第%1行 %2").arg(sliceRows.value(i)).arg(title);
        }
        // Runs after the cleaning, so the check judges the text that would be stored: a field that
        // the cleaning emptied counts as empty.
        QString reason = AddressBookBase::checkAddressRecord(copy, addressType);
        if (!reason.isEmpty()) {
            refused.append({std::move(copy), std::move(reason)});
            refusedAt << i;
            continue;
        }
        // importRows() loads a user for account type 2 only; for the others the id is empty, and
        // department and name are left alone.
        copy.order_user_id = orderUserId;
        if (!orderUserId.isEmpty()) {
            copy.dept_relate_code = deptRelateCode;
            copy.user_name = userName;
        }
        good.append(std::move(copy));
        goodAt << i;
    }
    QVector<bool> written;
    // written tells each row's fate; a statement that could not be prepared
    // stored none of them.
    if (!db->insertAddresses(good, written))
        written.fill(false, good.size());
    // Asked before a row is counted. A lost write fails the whole import, whereas a row that is
    // merely not written is listed below as already present.
    if (db->userFileWriteLost())
        return false;
    int r = 0;
    // Merges the two lists by their place in the slice. With goodAt 0, 2, 3 and refusedAt 1, 4,
    // row 1 is added before row 2 is judged, and row 4 is left for the loop after this one. Both
    // lists are ascending, so r never has to go back.
    for (int g = 0; g < good.size(); ++g) {
        for (; r < refused.size() && refusedAt.at(r) < goodAt.at(g); ++r)
            failedRows.append(std::move(refused[r]));
        // value() gives false for an index outside the list, so a row without a reported outcome
        // counts as failed.
        if (written.value(g))
            ++stored;
        else
            failedRows.append({std::move(good[g]), tr("导入的联系人已存在!")});
    }
    for (; r < refused.size(); ++r)
        failedRows.append(std::move(refused[r]));
    // The progress after each row, told when it moves.
    for (int k = 0; k < slice.size(); ++k) {
        // The slice was stored in one call, so its percentages come in a burst afterwards; a value
        // equal to the last one sent is skipped.
        const int value = percent(k);
        if (value != shownPercent) {
            shownPercent = value;
            emit importChanged(value);
        }
    }
    return true;
}

// The body of the task. It reaches the window only through importChanged and leaves the rest in
// members for slot_importFinished(). The results are reset first, so a run that stops early for
// want of a page, columns or a database shows zero counts and nothing from the run before.
void im_export_excel_widget::importRows()
{
    failedRows.clear();
    cleaned.clear();
    cleanedTotal = 0;
    readRows = 0;
    stored = 0;
    // No percentage equals -1, so the first value is sent even when it is 0.
    shownPercent = -1;
    refusalText.clear();
    if (!page || columnPositions.isEmpty())
        return;
    DatabaseOperator *db = page->db;
    if (!db)
        return;
    // A sub-account's rows carry its department and name, as the page's own
    // new entries do, so that the account selector finds them.
    sUserInfo user;
    if (GlobalData::instance()->accountType == 2)
        db->loadCurrentUser(user);
    orderUserId = user.userId;
    deptRelateCode = user.dept_relate_code;
    userName = user.name;
    // Checked and written in slices, each with one prepared statement.
    constexpr int kSlice = 1000;
    // Clears the error of an earlier write, so that userFileWriteLost() and refusalText() speak of
    // this import.
    db->clearUserFileWriteError();
    bool lost = false;
    // One transaction spans all slices. A false from the lambda at any point therefore also takes
    // back the slices stored before it.
    const bool committed = DatabaseOperator::inTransaction(db->userDatabase(), [&] {
        if (csvPath.isEmpty()) {
            // Progress k*100/n follows each record, so 100 comes only after
            // the last one.
            const int n = rows.size();
            readRows = n;
            for (int first = 0; first < n; first += kSlice) {
                const int count = std::min(n, first + kSlice) - first;
                QList<int> numbers;
                // Without a matching list of row numbers, the data is taken to start right below a
                // title row: index 0 becomes row 2.
                for (int i = first; i < first + count; ++i)
                    numbers << (rowNumbers.size() == n ? rowNumbers.at(i) : i + 2);
                // For n = 2500, the last row of the second slice has first = 1000 and k = 999,
                // which gives 2000 * 100 / 2500 = 80.
                if (!storeSlice(rows.mid(first, count), numbers,
                                [&](int k) { return (first + k + 1) * 100 / n; }))
                    return false;
            }
            return true;
        }
        // A CSV file: the rows below the title row as they are read; the
        // progress follows the share of the file read.
        QList<QVariantList> slice;
        QList<int> numbers;
        int record = 0;
        double done = 0;
        // Stores the collected slice and empties it for the next one. position is the share of the
        // file read so far, from 0 to 1, and the rows are spread evenly between the previous
        // position and this one: from 0.25 to 0.75, row k = 499 of 1000 gives 0.5, shown as 50.
        // The cap of 99 leaves 100 to slot_importFinished(). The slice must not be empty, as its
        // size is the divisor.
        auto store = [&](double position) {
            const double from = done;
            const int n = slice.size();
            lost = !storeSlice(slice, numbers, [&](int k) {
                return std::min(99, int(100 * (from + (position - from) * (k + 1) / n)));
            });
            done = position;
            slice.clear();
            numbers.clear();
        };
        const bool read = CsvText::streamFile(
            csvPath,
            [&](QVariantList &row, double position) {
                // Counts the title row and blank rows too, so the numbers shown to the clerk match
                // the records of the file and not just the rows imported.
                ++record;
                if (record == 1 || AddressBookBase::isBlankImportRow(row, columnPositions))
                    return true;
                ++readRows;
                slice << row;
                numbers << record;
                // Storing from within the callback keeps no more than kSlice rows in memory,
                // whatever the size of the file.
                if (slice.size() == kSlice)
                    store(position);
                // False stops the reading once a slice could not be written.
                return !lost;
            },
            &refusalText);
        // Asked before read: a callback that stopped the reading may make streamFile() fail as
        // well, and a lost write must not be reported as an unreadable file.
        if (lost)
            return false;
        if (!read) {
            if (refusalText.isEmpty())
                refusalText = tr("导入文件读取失败，未导入任何联系人！");
            return false;
        }
        // The last rows, fewer than kSlice, have not been stored by the callback. They take the
        // progress to the end of the file.
        if (!slice.isEmpty())
            store(1.0);
        return !lost;
    });
    if (!committed) {
        // A full disk is named, so that room is made rather than waited for
        // (and a busy or read-only file).
        if (refusalText.isEmpty())
            refusalText = db->refusalText(tr("联系人保存失败，未导入任何联系人！"));
        // Earlier slices may already have counted rows as stored, and the rollback has undone
        // them. The failed rows go too, because the import was refused as a whole and not row by
        // row.
        stored = 0;
        failedRows.clear();
    }
    if (!refusalText.isEmpty())
        CLIENT_LOG("错误", LogModule::kSettings,
                   QStringLiteral("导入通讯录失败：%1").arg(refusalText));
    if (cleanedTotal > 0)
        CLIENT_LOG("运行", LogModule::kSettings,
                   QStringLiteral("导入通讯录时已去除基本平面以外的字符, 共%1处: %2")
                       .arg(cleanedTotal)
                       .arg(cleaned.join(QStringLiteral("; "))));
    CLIENT_LOG(
        "运行", LogModule::kSettings,
        QStringLiteral("导入结果，成功条数：%1，失败条数：%2").arg(stored).arg(failedRows.size()));
}

// Runs on the GUI thread once the task has ended, so it may read the results. importing is cleared
// first, which lets the dialog close again. A refusal shows its reason and no counts; otherwise
// the counts appear with the export link, followed by the list of cleaned fields if there is one.
void im_export_excel_widget::slot_importFinished()
{
    importing = false;
    if (!failedRows.isEmpty()) {
        // view_fail_data() does nothing unless failedRef is set and exportState is 0.
        failedRef = &failedRows;
        exportState = 0;
    }
    // Set here because a CSV import stops at 99 and a refused one may stop anywhere.
    progressBar->setValue(100);
    doneButton->setText(tr("完成"));
    doneButton->setEnabled(true);
    if (!refusalText.isEmpty()) {
        statusLabel->setText(QStringLiteral("<font color='red'>") + tr("导入失败")
                             + QStringLiteral("</font>"));
        refusalLabel->setText(refusalText);
        refusalLabel->show();
        cleanedLabel->hide();
        return;
    }
    statusLabel->setText(QStringLiteral("<font color='#2583d8'>") + tr("导入成功 %1").arg(stored)
                         + QStringLiteral(" </font><font color='red'>")
                         + tr("导入失败 %1").arg(failedRows.size()));
    exportLink->show();
    // What the import changed without refusing, as the order import shows it.
    if (cleaned.isEmpty()) {
        cleanedLabel->hide();
        return;
    }
    constexpr int kShown = 5;
    // With 8 cleaned places the label names the first 5 and adds the total of 8. The tooltip lists
    // all that cleaned holds, which storeSlice() limits to kMaxCleanedListed.
    QString list = cleaned.mid(0, kShown).join(QStringLiteral("、"));
    if (cleanedTotal > kShown)
        list += tr("等%1处").arg(cleanedTotal);
    cleanedLabel->setText(tr("已去除生僻字或表情等无法保存的字符：%1").arg(list));
    cleanedLabel->setToolTip(cleaned.join(QLatin1Char('\n')));
    cleanedLabel->show();
}

// Lays out each failed row as 13 cells, the reason first. The cells are written by position, so a
// change of order here must go together with the titles of the workbook. The id type goes back to
// the word that convertRow() reads, so it survives when the row is imported again.
QList<QVariantList> im_export_excel_widget::failedExportRows(const QVector<ImportFailedRow> &failed)
{
    QList<QVariantList> out;
    for (const ImportFailedRow &row : failed) {
        const sAddressInfo &r = row.record;
        const QString idType = r.id_type == QLatin1String("ID") ? QStringLiteral("身份证")
                               : r.id_type == QLatin1String("PASSPORT") ? QStringLiteral("护照")
                                                                        : QString();
        out << QVariantList{row.reason,    r.addresser_name, r.compant,  r.mobile, r.country_name,
                            r.address,     r.remark,         r.phone,    r.email,  r.post_code,
                            r.serial_code, idType,           r.id_number};
    }
    return out;
}

// Picks one of three ways to write the rows: a new workbook when the template is missing,
// writeBelowTemplate() for a path that ends in neither .xls nor .et, and otherwise a filled copy
// of the template. diskFull may be null; when given, it starts as false and is set only on a
// failure for want of room.
bool im_export_excel_widget::writeErrorWorkbook(const QString &path, const QList<QVariantList> &out,
                                                bool *diskFull)
{
    if (diskFull)
        *diskFull = false;
    const QString templatePath =
        AppPaths::appDir() + QStringLiteral("/excel/addressbooks_error.xls");
    if (!QFile::exists(templatePath))
        return writeNewWorkbook(path, out, diskFull);
    if (!path.endsWith(QLatin1String(".xls")) && !path.endsWith(QLatin1String(".et")))
        return AddressBookBase::writeBelowTemplate(templatePath, path, out, diskFull);
    // The spreadsheet program, else the workbook library, fills a copy of the
    // template made beside the chosen path; the copy replaces a file there
    // once it is whole.
    QFile templateFile(templatePath);
    // Read before the replacement begins, so a template that cannot be opened leaves the chosen
    // file untouched and is not reported as a full disk.
    if (!templateFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray templateBytes = templateFile.readAll();
    templateFile.close();
    bool libraryFull = false;
    WholeFileWrite file(path);
    const bool written = file.replace([&](const QString &temporaryPath, QString *error) {
        if (!WholeFileWrite::writeFile(temporaryPath, templateBytes, error))
            return false;
        kx_excel_fast automation;
        // The comma expression selects the sheet between opening and writing without testing the
        // outcome. Writing starts at A2, below the title row. A failed open or write falls through
        // to the library.
        if (automation.open(temporaryPath) && (automation.setCurrentSheet(1), true)
            && automation.writeRange(QStringLiteral("A2:"), out, 1)) {
            automation.save();
            automation.close();
            return true;
        }
        // The spreadsheet program has to let go of the copy before the library writes to the same
        // path.
        automation.close();
        return libxl_controller::exportIntoCopy(templatePath, temporaryPath, 1, 0, out,
                                                &libraryFull);
    });
    // Room can run out in the file replacement or inside the library, and each reports it
    // separately. After a success neither counts, such as when a later step made up for an earlier
    // one.
    if (diskFull)
        *diskFull = !written && (file.diskFull() || libraryFull);
    return written;
}

// Asks for a path and writes the failed rows there, on the GUI thread. exportState is not changed,
// so the link can be used again after a cancel, a failure or a success. Only a failure brings up a
// message.
void im_export_excel_widget::view_fail_data()
{
    if (!failedRef || exportState != 0 || failedRows.isEmpty())
        return;
    const QList<QVariantList> out = failedExportRows(failedRows);
    GlobalData *data = GlobalData::instance();
    // Type 0 is named as senders, other types as recipients. The time is written with dots because
    // Windows allows no colon in a file name.
    const QString name =
        (addressType != 0 ? tr("导入收件人错误") : tr("导入寄件人错误"))
        + QStringLiteral("_") + Clock::now().toString(QStringLiteral("yyyy.MM.dd-hh.mm.ss"));
    const QString path =
        FileDialogs::getSaveWorkbookName(this, tr("Excel导入失败"), data->lastDirectory() + "/" + name,
                                         QStringLiteral("excel(*.xls *.xlsx)"));
    if (path.isEmpty())
        return;
    // Remembered before the writing, so the next dialog opens in this folder even if the export
    // fails.
    data->setLastDirectory(path.left(path.lastIndexOf(QLatin1Char('/'))));
    bool diskFull = false;
    if (writeErrorWorkbook(path, out, &diskFull)) {
        CLIENT_LOG("运行", LogModule::kSettings,
                   QStringLiteral("导出通讯录导入失败数据，总共导出%1条，文件名：%2")
                       .arg(out.size())
                       .arg(path));
        return;
    }
    CLIENT_LOG("错误", LogModule::kSettings, QStringLiteral("导出通讯录导入失败数据失败。"));
    // The clerk hears of the refusal in the words of the address book's own
    // export, lest the workbook be looked for.
    message_box::information(
        this, QCoreApplication::translate("AddressBookBase", "失败"),
        DatabaseOperator::refusalText(QCoreApplication::translate("AddressBookBase", "导出失败"),
                                      diskFull),
        QCoreApplication::translate("AddressBookBase", "确定"));
}

// The title bar and the done button both arrive here through close(). The task still works on this
// dialog's members while importing is set, so the close is ignored until slot_importFinished()
// clears it.
void im_export_excel_widget::closeEvent(QCloseEvent *event)
{
    if (importing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// The Escape key reaches a QDialog as reject() without a close event first, so the check in
// closeEvent() alone would let it hide the dialog during an import.
void im_export_excel_widget::reject()
{
    if (!importing)
        QDialog::reject();
}

// Draws the left, bottom and right edges from the lower end of the progress bar down; the title
// bar and the header above get none. width() and height() lie one past the last pixel, hence the -
// 1.
void im_export_excel_widget::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(240, 220, 230));
    const int top = progressBar->geometry().bottom();
    painter.drawLine(0, top, 0, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, top, width() - 1, height() - 1);
}

void im_export_excel_widget::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}
