/*
 * Takes an order file from choice to stored orders in three background jobs: digest and last
 * import time, first rows, then the import itself. Each job goes through runInBackground, whose
 * second function continues on the GUI thread and starts the next stage. The flags reading and
 * importing keep a second job from starting meanwhile, and m_stopped makes a continuation drop its
 * result after the dialog was closed. The row feed passes from the reading job to m_feed and then
 * into m_run, which holds the orders, failures and rail candidates shown at the end.
 */
#include "OrderBatchImportDialog.h"
#include "OverseasImportRules.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrentRun>

#include "BatchImportErrors.h"
#include "BatchImportFeed.h"
#include "BatchImportRun.h"
#include "RailFilter.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/Styles.h"
#include "common/TitleBar.h"
#include "common/libxl_controller.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "database/OrderRecord.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "settings/importtemplate/template_import.h"
#include "settings/importtemplate/template_import_model.h"
#include "widgets/address/AddressParser.h"

namespace {

// The chosen template as the worker needs it; none when the template page
// does not know the key.
std::optional<ImportTemplateCopy> findTemplate(const QString &key)
{
    // Runs on the GUI thread before the import starts. The result is a copy, so the worker does
    // not reach into the template page's model while the user may be editing it. Without a page, a
    // model or a matching key the run simply gets no template.
    template_import *page = GlobalData::instance()->importTemplatePage;
    template_import_model *model = page ? page->templateModel() : nullptr;
    if (!model)
        return std::nullopt;
    for (int i = 0; i < model->totalRows(); ++i) {
        const sImportTemplateInfo *info = model->templateAt(i);
        if (info && info->svrKey == key)
            return ImportTemplateCopy::from(*info);
    }
    return std::nullopt;
}

} // namespace

OrderBatchImportDialog::OrderBatchImportDialog(DatabaseOperator *db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("OrderBatchImportDialog"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    titleText = tr("批量导入");
    setWindowTitle(titleText);
    buildUi();

    if (m_db)
        m_db->loadImportTemplateNames();
    for (const auto &entry : qAsConst(importTemplateList))
        templateCombo->addItem(entry.second, entry.first);

    if (GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail)) {
        railDeadlines.clear();
        if (m_db)
            m_db->loadHsrDeadlines(railDeadlines);
        submitRailOrders = false;
    }
    resultLabel->setText(tr("还未导入文件"));
    exportErrorsLink->hide();
    // Connected after the combo is filled, so the index change caused by the first added item does
    // not reach the slot. The direct call below does that work once for the first template.
    connect(templateCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OrderBatchImportDialog::slot_templateChanged);
    slot_templateChanged(0);

    // The signal is emitted from the import's worker. With this dialog as the context object the
    // call is queued to the GUI thread, where the progress bar may be touched.
    connect(this, &OrderBatchImportDialog::importChanged, this, [this](int value) {
        progressBar->setValue(value);
        m_progressValues << value;
    });
    connect(this, &OrderBatchImportDialog::importFail, this,
            &OrderBatchImportDialog::slot_importFailed);
}

OrderBatchImportDialog::~OrderBatchImportDialog()
{
    // The worker reads this dialog's lists until it ends; a dialog that goes
    // stops it rather than waiting for the whole file.
    stopWork();
    // The job uses raw pointers to this dialog and its run, so neither may go before it has
    // returned. The continuation does not run in this wait: it needs the event loop, and its
    // connection goes with the dialog.
    if (m_watcher)
        m_watcher->waitForFinished();
    // Done after the wait above, when no worker can still be filling these orders.
    if (m_run) {
        for (auto &order : m_run->orders) {
            if (order)
                order->releaseParts();
        }
    }
}

void OrderBatchImportDialog::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_titleBar =
        new TitleBar(QStringLiteral(":/im_export/im_export/wnd_logo.png"), titleText, this);
    m_titleBar->setFixedHeight(30);
    m_titleBar->hideMinMaxButtons();
    m_titleBar->setBackgroundColor(QColor(28, 129, 219));
    layout->addWidget(m_titleBar);

    auto *filePanel = new QWidget(this);
    filePanel->setFixedHeight(90);
    auto *fileRow = new QHBoxLayout(filePanel);
    fileRow->setContentsMargins(60, 5, 60, 20);
    fileRow->setSpacing(15);
    auto *uploadIcon = new QLabel(filePanel);
    const QPixmap upload(QStringLiteral(":/im_export/im_export/upload.png"));
    uploadIcon->setPixmap(upload);
    uploadIcon->setFixedSize(upload.size());
    fileRow->addWidget(uploadIcon);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("选择模板："), filePanel), 0, 0);
    templateCombo = new BaseComboBox(filePanel);
    templateCombo->setObjectName(QStringLiteral("templateCombo"));
    templateCombo->setFixedSize(200, 30);
    templateCombo->setStyleSheet(
        QStringLiteral("QComboBox{border:none;background:white;}QComboBox::drop-down{border:none;}"
                       "QComboBox::down-arrow{image:url(:/images/main/down_arrow_gray.png);}")
        + Styles::comboPopupItems());
    grid->addWidget(templateCombo, 0, 1);
    grid->addWidget(new QLabel(tr("导入文件："), filePanel), 1, 0);
    uploadButton = new QPushButton(tr("点击上传"), filePanel);
    uploadButton->setObjectName(QStringLiteral("uploadButton"));
    uploadButton->setFixedSize(200, 30);
    uploadButton->setStyleSheet(QStringLiteral(
        "QPushButton{background:white;color:#0e7fdf; border:solid 2px;border-radius:3px}"
        "QPushButton:hover{background:#0e7fdf;border:1px solid white;color:white; }"));
    grid->addWidget(uploadButton, 1, 1);
    fileIconLabel = new QLabel(filePanel);
    fileIconLabel->setFixedSize(20, 20);
    grid->addWidget(fileIconLabel, 1, 2);
    fileNameLabel = new hyper_label(filePanel);
    fileNameLabel->setObjectName(QStringLiteral("fileNameLabel"));
    fileNameLabel->setFixedWidth(120);
    fileNameLabel->setStyleSheet(QStringLiteral("color:#10e50e;"));
    grid->addWidget(fileNameLabel, 1, 3);
    fileRow->addLayout(grid);
    fileRow->addStretch();
    layout->addWidget(filePanel);
    connect(uploadButton, &QPushButton::clicked, this, &OrderBatchImportDialog::onupfile);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("importProgress"));
    progressBar->setStyleSheet(QStringLiteral(
        "QProgressBar{ border: 0px solid grey; text-align: center; background-color: #bbbbbb; "
        "}QProgressBar::chunk{background-color: #3ca0fa; }"));
    progressBar->setValue(0);
    auto *progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->addWidget(progressBar);
    layout->addLayout(progressRow);

    auto *resultPanel = new QWidget(this);
    resultPanel->setFixedHeight(150);
    auto *resultColumn = new QVBoxLayout(resultPanel);
    auto *resultRow = new QHBoxLayout;
    resultRow->setContentsMargins(60, 20, 60, 0);
    resultRow->setSpacing(15);
    auto *searchIcon = new QLabel(resultPanel);
    const QPixmap search(QStringLiteral(":/im_export/im_export/search.png"));
    searchIcon->setPixmap(search);
    searchIcon->setFixedSize(search.size());
    auto *resultTitle = new QLabel(tr("导入结果:"), resultPanel);
    resultTitle->setStyleSheet(QStringLiteral("color:rgb(37,131,216);"));
    resultLabel = new QLabel(resultPanel);
    resultLabel->setObjectName(QStringLiteral("resultLabel"));
    exportErrorsLink = new hyper_label(resultPanel);
    exportErrorsLink->setObjectName(QStringLiteral("exportErrorsLink"));
    exportErrorsLink->setText(QStringLiteral("<a style='color:green;' href = com>")
                              + tr("导出失败数据") + QStringLiteral("</a>"));
    spacerLabel = new QLabel(resultPanel);
    spacerLabel->setFixedWidth(50);
    resultRow->addWidget(searchIcon);
    resultRow->addWidget(resultTitle);
    resultRow->addWidget(resultLabel);
    resultRow->addWidget(exportErrorsLink);
    resultRow->addWidget(spacerLabel);
    resultRow->addStretch();
    resultColumn->addLayout(resultRow);
    cleanedLabel = new QLabel(resultPanel);
    cleanedLabel->setObjectName(QStringLiteral("cleanedLabel"));
    cleanedLabel->setWordWrap(true);
    cleanedLabel->setContentsMargins(60, 0, 60, 0);
    cleanedLabel->setStyleSheet(QStringLiteral("QLabel{color:#e6a23c;}"));
    // Stays hidden until showResult has removed characters to report.
    cleanedLabel->hide();
    resultColumn->addWidget(cleanedLabel);
    resultColumn->addStretch();
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    startButton = new QPushButton(tr("开始导入"), resultPanel);
    startButton->setObjectName(QStringLiteral("startButton"));
    startButton->setFixedSize(140, 35);
    startButton->setStyleSheet(QStringLiteral(
        "QPushButton{ border-image: url(:/im_export/im_export/save.png);color:white;}"));
    // Enabled by fileRead once a file has given enough rows; before that there is nothing to
    // import.
    startButton->setEnabled(false);
    buttonRow->addWidget(startButton);
    buttonRow->addStretch();
    resultColumn->addLayout(buttonRow);
    resultColumn->addStretch();
    layout->addWidget(resultPanel);
    layout->addStretch();
    connect(exportErrorsLink, &hyper_label::clicked, this,
            &OrderBatchImportDialog::exportErrorOrders);
    connect(startButton, &QPushButton::clicked, this, &OrderBatchImportDialog::save_import_result);

    QPalette pal = palette();
    pal.setBrush(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    const QPixmap background(QStringLiteral(":/im_export/im_export/import_bk.png"));
    pal.setBrush(QPalette::Window, QBrush(background));
    setPalette(pal);
    // A missing picture has an empty size, and resizing to it would collapse the dialog, so the
    // layout's own size is kept then.
    if (!background.isNull())
        resize(background.size());
    setStyleSheet(QStringLiteral("#OrderBatchImportDialog{ border:2px solid #D3D3D3; }"));
}

// This and the three getters below answer with zero or an empty list before the first import. The
// order pointers belong to the current run: starting another import replaces that run, so callers
// must not keep them across one.
int OrderBatchImportDialog::importedCount() const
{
    return m_run ? m_run->importedCount() : 0;
}

int OrderBatchImportDialog::failedCount() const
{
    return m_run ? m_run->failedOrders.size() : 0;
}

QVector<OrderRecord *> OrderBatchImportDialog::failedOrders() const
{
    return m_run ? m_run->failedOrders : QVector<OrderRecord *>();
}

QVector<OrderRecord *> OrderBatchImportDialog::railCandidates() const
{
    return m_run ? m_run->railCandidates : QVector<OrderRecord *>();
}

// The type read here is used later in two places: save_import_result writes it into the run's
// template, and exportErrorOrders picks the layout of the error workbook by it.
void OrderBatchImportDialog::slot_templateChanged(int index)
{
    const QString key = templateCombo->itemData(index, Qt::UserRole).toString();
    if (!m_db)
        return;
    const DatabaseOperator::Rows found = m_db->query(
        QStringLiteral("select template_type from order_import_template where svr_key = ?;"), {key},
        false);
    if (!found.isEmpty())
        overseasTemplate = found.first().value(0).toBool();
}

// Runs work on a pool thread and then, once it has returned, on the GUI thread. Data goes from one
// to the other through what the two functions capture, which needs no lock because they never
// overlap. work must not touch widgets.
void OrderBatchImportDialog::runInBackground(std::function<void()> work, std::function<void()> then)
{
    auto *watcher = new QFutureWatcher<void>(this);
    m_watcher = watcher;
    // Connected before setFuture below, so that the end of a very short job cannot be missed.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, then] {
        // Cleared before then() is called, since then() may start the next job and store its
        // watcher here; clearing afterwards would lose that one, and the destructor would not wait
        // for it.
        if (m_watcher == watcher)
            m_watcher = nullptr;
        watcher->deleteLater();
        then();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

void OrderBatchImportDialog::onupfile()
{
    if (importing || reading)
        return;
    const QString path =
        FileDialogs::getOpenFileName(nullptr, QString(), GlobalData::instance()->lastDirectory(),
                                     QStringLiteral("excel(*.xls *.xlsx *.csv *.et)"));
    if (path.isEmpty())
        return;
    // The file's digest and its last import are read off the GUI thread.
    reading = true;
    // A close during earlier work left this set, and the continuations of this file would then
    // throw their results away.
    m_stopped = false;
    uploadButton->setEnabled(false);
    // Shared holders let the worker leave its results for the continuation after this method has
    // returned; plain locals captured by reference would be gone by then.
    auto md5 = std::make_shared<QByteArray>();
    auto last = std::make_shared<QString>();
    DatabaseOperator *db = m_db;
    runInBackground(
        [path, md5, last, db] {
            *md5 = fileMd5Hex(path);
            if (db)
                *last = db->importTime(QString::fromLatin1(*md5));
        },
        [this, path, md5, last] {
            if (m_stopped) {
                reading = false;
                return;
            }
            fileChecked(path, *md5, *last);
        });
}

void OrderBatchImportDialog::fileChecked(const QString &path, const QByteArray &md5,
                                         const QString &lastImport)
{
    // Undoes what onupfile set, so that another file can be chosen after the user declines.
    auto giveUp = [this] {
        reading = false;
        uploadButton->setEnabled(true);
    };
    if (!lastImport.isEmpty()) {
        const QDateTime last =
            QDateTime::fromString(lastImport, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // daysTo counts changes of date, not spans of 24 hours. An import on 1 May at 00:10 still
        // brings the question on 2 May at 23:50 (1 day), but no longer on 3 May at 00:05 (2 days).
        // A time that does not parse asks nothing.
        if (last.isValid() && last.daysTo(Clock::now()) <= 1) {
            const int answer = message_box::question(
                this, tr("提示"), tr("您在一天内已经导入过该订单文件， 确定需要再次导入吗？"),
                tr("取消"), tr("确定"), message_box::Default::Cancel);
            // 1 is the second button, which goes on; anything else counts as a refusal.
            if (answer != 1) {
                giveUp();
                return;
            }
        }
    }
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    GlobalData::instance()->setLastDirectory(path.left(slash));
    const QString name = path.mid(slash + 1);
    fileIconLabel->setPixmap(QPixmap(QStringLiteral(":/im_export/im_export/tnt_log.png")));
    fileNameLabel->setText(
        fileNameLabel->fontMetrics().elidedText(name, Qt::ElideMiddle, fileNameLabel->width()));
    fileNameLabel->setToolTip(name);

    // Cuts at the last dot only: orders.v2.xlsx gives orders.v2, and the archive is then named
    // orders.v2_20240501093000_ followed by the digest, without an extension. The time to the
    // second and the digest keep copies of different imports apart, which matters because
    // QFile::copy does not overwrite an existing file.
    const QString base =
        name.contains(QLatin1Char('.')) ? name.left(name.lastIndexOf(QLatin1Char('.'))) : name;
    const QString archive = AppPaths::file(QStringLiteral("temp/")) + base + QLatin1Char('_')
                            + Clock::now().toString(QStringLiteral("yyyyMMddhhmmss"))
                            + QLatin1Char('_') + QString::fromLatin1(md5);
    // The rows are read as the import goes; here only until two have come.
    auto feed = std::make_shared<std::unique_ptr<ImportRowFeed>>(new ImportRowFeed(path));
    // A plain pointer to the feed the worker is waiting on, so that stopWork can stop it from the
    // GUI thread. The shared holder owns the feed meanwhile and keeps the lambdas copyable, as
    // std::function requires.
    m_readingFeed = feed->get();
    // Two answers, because a short file is not a broken one. A file with a single row ends without
    // two rows and without a failure: ok is true and enough is false, and fileRead calls it empty.
    // A file that cannot be read leaves both false and is reported as failed.
    auto ok = std::make_shared<bool>(false);
    auto enough = std::make_shared<bool>(false);
    runInBackground(
        [path, archive, feed, ok, enough] {
            QDir().mkpath(AppPaths::file(QStringLiteral("temp")));
            // The result of the copy is not looked at: an archive that could not be written does
            // not hold up the import.
            QFile::copy(path, archive);
            ImportRowFeed &reading = **feed;
            reading.start();
            *enough = reading.waitForRows(2);
            *ok = *enough || !reading.failed();
        },
        [this, path, md5, feed, ok, enough] {
            // Cleared before the feed moves on, as m_feed may destroy it below and stopWork must
            // not find a dangling pointer.
            m_readingFeed = nullptr;
            m_feed = std::move(*feed);
            if (m_stopped) {
                reading = false;
                m_feed.reset();
                return;
            }
            fileRead(path, md5, *ok, *enough);
        });
}

void OrderBatchImportDialog::fileRead(const QString &path, const QByteArray &md5, bool readOk,
                                      bool enoughRows)
{
    reading = false;
    uploadButton->setEnabled(true);
    if (!readOk) {
        // A CSV quote left open in the first rows is named with its row.
        const QString reason = m_feed ? m_feed->reason() : QString();
        // Reason and limit are copied out here because the feed that holds them is dropped before
        // the message is shown. In that message a limit that was hit comes first, then the feed's
        // reason, then the bare failure text.
        const WorkbookLimitHit limit = m_feed ? m_feed->limitHit() : WorkbookLimitHit();
        if (m_feed)
            CLIENT_LOG("错误", LogModule::kPrint,
                       QStringLiteral("[批量导入] 文件读取失败: %1").arg(m_feed->errorString()));
        m_feed.reset();
        CLIENT_LOG("错误", LogModule::kPrint, QStringLiteral("[libxl] 导入数据失败!"));
        message_box::information(
            this, tr("导入失败"),
            limit.isSet()        ? BatchImportRun::limitText(limit)
            : reason.isEmpty()   ? tr("导入文件失败！")
                                 : tr("导入文件失败！") + QLatin1Char('\n') + reason,
            tr("确定"));
        return;
    }
    if (!enoughRows) {
        m_feed.reset();
        message_box::information(this, tr("提示"), tr("读取数据为空！"), tr("确定"));
        return;
    }
    startButton->setEnabled(true);
    // A file chosen after a completed import starts a new round. If finished stayed true, the call
    // at the end of this method would accept and close the dialog instead of importing.
    if (finished) {
        finished = false;
        resultLabel->clear();
        exportErrorsLink->hide();
    }
    resultLabel->setText(tr("Excel文件读取成功"));
    resultLabel->setStyleSheet(QStringLiteral("QLabel{color:black;}"));
    progressBar->setValue(0);
    startButton->setText(tr("开始导入"));
    const QString line = QStringLiteral("[批量导入] 批量导入订单信息, 文件名: %1, md5: %2")
                             .arg(path, QString::fromLatin1(md5));
    CLIENT_LOG("运行", LogModule::kPrint, line);
    if (m_db)
        // The operation record only repeats what the clerk was told; a line the file refuses is
        // missing from it, and nothing else depends on it.
        refusalChangesNothing(m_db->appendDbLog(line));
    // Must be set before the call below, which copies it into the run. That call starts the import
    // at once, without waiting for a click on the start button.
    m_fileMd5 = QString::fromLatin1(md5);
    save_import_result();
}

void OrderBatchImportDialog::save_import_result()
{
    // The same button starts the import and, once it is done, closes the dialog; finished tells
    // the two apart.
    if (finished) {
        accept();
        return;
    }
    if (importing || reading)
        return;
    uploadButton->setEnabled(false);
    importing = true;
    startButton->setText(tr("导入中..."));
    m_progressValues.clear();

    // The previous import's orders go with its run.
    if (m_run) {
        for (auto &order : m_run->orders)
            order->releaseParts();
    }
    // Replacing the run ends the life of the previous one, including the failed orders and rail
    // candidates that pointed into it. The importing check above ensures that no worker is using
    // it.
    m_run.reset(new BatchImportRun);
    BatchImportRun &run = *m_run;
    // The feed is moved, not shared: m_feed is empty from here on, and the run reads the remaining
    // rows through its own pointer.
    run.feed = std::move(m_feed);
    const QString key = templateCombo->currentData(Qt::UserRole).toString();
    run.importTemplate = findTemplate(key);
    // The overseas flag comes from the query in slot_templateChanged, and replaces whatever the
    // copied template carried.
    if (run.importTemplate)
        run.importTemplate->overseas = overseasTemplate;
    run.standardOverseas = key == standardOverseasModelId;
    run.lookups.takeSession();
    run.db = m_db;
    run.fileMd5 = m_fileMd5;
    templateKey = key;
    // Called while the worker runs, so it emits a signal instead of setting the progress bar
    // directly.
    run.progress = [this](int value) { emit importChanged(value); };
    if (GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail)) {
        // Captured by value, so the check reads its own copy of the deadlines and not the dialog's
        // member. The clock, by contrast, is read anew for each order: in a long import an order
        // checked at 1359 and one checked at 1401 can fall on different sides of a deadline.
        const auto deadlines = railDeadlines;
        run.isRailCandidate = [deadlines](OrderRecord &order) {
            return isRailCandidate(order, deadlines, Clock::now().toString(QStringLiteral("hhmm")),
                                   [](const QString &address, QStringList &regions) {
                                       splitAddressRegions(address, regions);
                                   });
        };
    }
    run.checkOverseas = overseasChecker(this);

    // A plain pointer is enough: the destructor waits for the job before m_run goes, and no new
    // run replaces this one while importing is set.
    BatchImportRun *worker = m_run.get();
    runInBackground(
        [this, worker] {
            worker->run();
            // A cancelled run ends without a message, since the user closed the dialog. Otherwise
            // a parse error is reported before a later failure, so at most one message comes from
            // a run.
            if (worker->cancelled())
                return;
            if (!worker->parsed)
                emit importFail(worker->parseError);
            else if (!worker->failure.isEmpty())
                emit importFail(worker->failure);
        },
        [this] {
            // After a close no result is shown and no rail filter opens; the feed is let go and
            // the flag cleared.
            if (m_stopped) {
                importing = false;
                if (m_run)
                    m_run->feed.reset();
                return;
            }
            slot_importFinished();
        });
}

// Emitted on the worker and therefore queued to this thread. The continuation of the job still
// follows, so slot_importFinished shows the result line after a failure too.
void OrderBatchImportDialog::slot_importFailed(const QString &message)
{
    importing = false;
    if (m_stopped)
        return;
    message_box::information(this, tr("提示"), message, tr("确定"));
}

void OrderBatchImportDialog::slot_importFinished()
{
    showResult();
    uploadButton->setEnabled(true);
    startButton->setText(tr("完成"));
    if (m_run)
        m_run->feed.reset();
    // Set before the rail filter opens: its exec() runs an event loop of its own, and the dialog's
    // state must be settled by then.
    finished = true;
    importing = false;
    if (GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail))
        showRailFilter();
}

void OrderBatchImportDialog::showResult()
{
    const int bad = failedCount();
    // A file that did not parse as a whole counts as no imports, whatever the run has counted up
    // to then.
    const int ok = m_run && m_run->parsed ? importedCount() : 0;
    resultLabel->setStyleSheet(QString());
    resultLabel->setText(QStringLiteral("<font color='#2583d8'>") + tr("导入成功%1").arg(ok)
                         + QStringLiteral("</font><font color='red'>") + tr(" 导入失败%1").arg(bad)
                         + QStringLiteral("</font>"));
    resultLabel->show();
    exportErrorsLink->setVisible(bad > 0);
    // What the import changed without refusing: characters outside the basic
    // plane removed from the fields that drop them.
    const QStringList cleaned = m_run ? m_run->cleanedFields : QStringList();
    if (cleaned.isEmpty()) {
        cleanedLabel->clear();
        cleanedLabel->setToolTip(QString());
        cleanedLabel->hide();
        return;
    }
    constexpr int kShown = 5;
    QString list = cleaned.mid(0, kShown).join(QStringLiteral("、"));
    // Up to five entries are shown without a suffix. With a count of 8 the first five are followed
    // by the total, 8, not by the three left over; the tooltip lists the recorded entries one per
    // line. m_run is set here, since cleaned would be empty without it.
    if (m_run->cleanedCount > kShown)
        list += tr("等%1处").arg(m_run->cleanedCount);
    cleanedLabel->setText(tr("已去除生僻字或表情等无法保存的字符：%1").arg(list));
    cleanedLabel->setToolTip(cleaned.join(QLatin1Char('\n')));
    cleanedLabel->show();
}

// Lets the user choose among the orders the run marked as rail candidates, stores that choice and
// keeps in submitRailOrders what storeRailChoice returned. Cancelling the filter is passed on as
// accepted = false, so the store step runs in that case as well.
void OrderBatchImportDialog::showRailFilter()
{
    const QVector<OrderRecord *> candidates = railCandidates();
    if (candidates.isEmpty()) {
        submitRailOrders = false;
        return;
    }
    railfilterwidget filter(candidates, this);
    const bool accepted = filter.exec() == QDialog::Accepted;
    QVector<OrderRecord *> unsaved;
    submitRailOrders = storeRailChoice(m_db, candidates, filter.tickedRows, filter.untickedRows,
                                       accepted, &unsaved);
    if (unsaved.isEmpty())
        return;
    // Orders that could not be stored are refused like the others.
    for (OrderRecord *order : qAsConst(unsaved)) {
        order->importErrorText = BatchImportRun::saveFailedReason();
        // Adding them to the run's failures makes them part of the error export too. The counts on
        // screen were taken before the filter opened, hence the second showResult below.
        m_run->failedOrders << order;
    }
    showResult();
}

void OrderBatchImportDialog::exportErrorOrders()
{
    const QString proposed = GlobalData::instance()->lastDirectory()
                             + QLatin1Char('/') + tr("导入订单错误-")
                             + Clock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString path = FileDialogs::getSaveWorkbookName(this, QString(), proposed,
                                                          QStringLiteral("excel(*.xls *.xlsx)"));
    if (path.isEmpty())
        return;
    GlobalData::instance()->setLastDirectory(path.left(path.lastIndexOf(QLatin1Char('/'))));
    if (!m_run)
        return;
    // The row builders get a copy, so the lookups kept in the run stay as the import left them,
    // also when the export is repeated.
    ImportLookups lookups = m_run->lookups;
    // The same flag picks the row builder here and goes to the writer below, so rows and workbook
    // layout match. Change both together.
    const QList<QVariantList> errorRows = overseasTemplate
                                              ? errorRowsOverseas(m_run->failedOrders, lookups)
                                              : errorRowsDomestic(m_run->failedOrders, lookups);
    bool diskFull = false;
    if (writeErrorWorkbook(path, errorRows, overseasTemplate, &diskFull))
        return;
    // A refused write is told in the words of the order export, lest the
    // workbook be looked for.
    message_box::information(
        this, tr("提示"),
        DatabaseOperator::refusalText(
            QCoreApplication::translate("OrderWaybillOperator", "导出失败！"), diskFull),
        tr("确定"));
}

void OrderBatchImportDialog::stopWork()
{
    // When idle nothing is marked as stopped, so closing an idle dialog leaves no flag that would
    // discard later work.
    if (!importing && !reading)
        return;
    m_stopped = true;
    // Set only while the first rows are awaited. During the digest there is nothing to interrupt;
    // its continuation finds m_stopped and ends the chain there.
    if (m_readingFeed)
        m_readingFeed->stop();
    if (importing && m_run)
        m_run->cancel();
}

// stopWork comes before the base handler because QDialog::closeEvent calls reject(), and reject()
// refuses while work runs unless m_stopped is set. The other way round the window would stay open.
// The close does not wait for the worker; only the destructor does.
void OrderBatchImportDialog::closeEvent(QCloseEvent *event)
{
    if (importing || reading) {
        CLIENT_LOG("运行", LogModule::kPrint, QStringLiteral("[批量导入] 窗口关闭，停止导入"));
        stopWork();
    }
    QDialog::closeEvent(event);
}

void OrderBatchImportDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog turns Escape into reject(). The key is taken here while work runs, so a stray press
    // neither closes the dialog nor stops the import.
    if (event->key() == Qt::Key_Escape && (importing || reading)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void OrderBatchImportDialog::reject()
{
    // Work in progress can be left only through closeEvent, which stops it first; other calls to
    // reject() do nothing until the work has ended.
    if ((importing || reading) && !m_stopped)
        return;
    QDialog::reject();
}

void OrderBatchImportDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
}

void OrderBatchImportDialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(240, 220, 230));
    // The frame starts under the progress bar and has no top line: left side, bottom, then right
    // side. The last pixel is at size minus one, so a width of 600 puts the right line at 599,
    // just inside the window.
    const int top = progressBar->geometry().bottom();
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.drawLine(0, top, 0, bottom);
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, bottom, right, top);
}
