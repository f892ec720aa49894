// The background upload of a large address book, after its import, on a real
// encrypted user file against the sandbox gateway (in-process, TLS on a
// loopback port):
//   100,000 receivers imported from a CSV file through the import dialog
//   (written into the run's temporary folder), then uploaded by the session's uploader in
//   pages of 100, each page read from the file when the one before is
//   answered. Reported: the peak memory of the upload against the import's
//   (target: about where the import left it, <= 1.1), and the time per page against the gateway's
//   answer time: a bare loop of the same page bodies, made beforehand,
//   posted one after the other through QNetworkAccessManager. The upload
//   also writes each page's ids back into the encrypted file; that write is
//   timed bare as well (one transaction of bound UPDATEs a page), and the
//   second ratio compares the page with the answer and that write together
//   (target <= 1.5).
// The gateway's add route answers here as the gateway does (an id per entry
// in "failuresList") without keeping the entries or its request log, so that
// its own memory stays out of the process's peak.
#include "../support/BenchDatabase.h"
#include "../support/BenchGateway.h"
#include "../support/BenchMemory.h"
#include "SandboxGateway.h"
#include "common/GlobalData.h"
#include "communication/NetworkSecurity.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookJson.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookUploader.h"
#include "settings/addressbook/im_emport_excel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <malloc.h>

namespace {

constexpr int kReceivers = 100000;
const QString kAddReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");


QString receiverLine(int i)
{
    return QStringLiteral("收件人%1,凌途测试公司,139%2,中国内地,广东省深圳市南山区科技园一路%1号,备注,"
                          "0755-%1,kx@example.cn,518000,TAX%1,身份证,110101199001011234\r\n")
        .arg(i)
        .arg(i, 8, 10, QLatin1Char('0'));
}

bool writeCsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("\xEF\xBB\xBF");
    file.write(QStringLiteral("联系人,公司名称,手机号码,国家/地区,地址,备注,联系电话,邮箱,邮政编码,"
                              "统编号,证件类型,证件号码\r\n")
                   .toUtf8());
    for (int i = 0; i < kReceivers; ++i)
        file.write(receiverLine(i).toUtf8());
    return file.flush();
}



int countRows(DatabaseOperator &db, const QString &where)
{
    const auto rows =
        db.query(QStringLiteral("select count(*) from user_address where ") + where, false);
    return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
}

double mb(qint64 bytes)
{
    return bytes / 1048576.0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    BenchUserFile bench;
    if (!bench.open(out))
        return 1;
    DatabaseOperator &db = bench.db();

    SandboxGateway gateway;
    if (!startBenchGateway(gateway, bench.path() + QStringLiteral("/config.json"), out))
        return 1;
    // The answer of the add route, timed inside the gateway.
    BenchAddAnswers answers;
    answerAddsWithoutKeeping(gateway, kAddReceiver, QStringLiteral("B"), answers);
    GlobalData::instance()->countries = {{QStringLiteral("中国内地"), QStringLiteral("CN")}};
    DialogAnswers::setScripted(true);

    // In the run's own folder under TMPDIR: runs side by side read their own.
    const QString csv = bench.filePath(QStringLiteral("receivers_%1.csv").arg(kReceivers));
    if (!writeCsv(csv)) {
        out << "cannot write " << csv << "\n";
        return 1;
    }

    // The import, as the receivers page runs it.
    AddressBookReceiver page(&db);
    QList<QVariantList> head;
    QString refusal;
    if (!AddressBookBase::readCsvHead(csv, head, &refusal) || head.isEmpty()) {
        out << "cannot read the CSV head: " << refusal << "\n";
        return 1;
    }
    const QList<int> columns = AddressBookBase::importColumns(head.first());
    resetPeakMemory();
    const qint64 beforeImport = peakMemory();
    QElapsedTimer timer;
    timer.start();
    {
        im_export_excel_widget dialog(1, &page);
        dialog.startCsvImport(csv, columns, &page);
        while (dialog.isImporting())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double importSecs = timer.nsecsElapsed() / 1e9;
    const qint64 importPeak = peakMemory();
    const int imported = countRows(db, QStringLiteral("operate_type = 1"));
    if (imported != kReceivers) {
        out << "the import stored " << imported << " receivers\n";
        return 1;
    }

    // The upload, on its own thread as the session runs it.
    resetPeakMemory();
    const qint64 beforeUpload = peakMemory();
    QThread thread;
    auto *uploader = new AddressBookUploader(&db);
    uploader->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, uploader, &QObject::deleteLater);
    thread.start();
    QEventLoop loop;
    bool complete = false;
    QObject::connect(uploader, &AddressBookUploader::cycleEnded, &loop, [&](bool ok) {
        complete = ok;
        loop.quit();
    });
    answers.ns = 0;
    answers.pages = 0;
    timer.restart();
    QMetaObject::invokeMethod(uploader, &AddressBookUploader::doWork);
    loop.exec();
    const double uploadSecs = timer.nsecsElapsed() / 1e9;
    const qint64 uploadPeak = peakMemory();
    const int uploadPages = answers.pages;
    const double uploadServerMs = answers.ns / 1e6;
    uploader->requestStop();
    QMetaObject::invokeMethod(uploader, &AddressBookUploader::stopWork);
    thread.quit();
    thread.wait();
    if (!complete || countRows(db, QStringLiteral("ifnull(user_id, '') = ''")) != 0) {
        out << "the upload did not give every receiver its id\n";
        return 1;
    }

    // The baseline: the same number of page bodies, made beforehand, posted
    // one after the other and each reply read.
    QList<QByteArray> bodies;
    for (int p = 0; p < uploadPages; ++p) {
        QJsonArray page;
        for (int i = 0; i < AddressBookUploader::kPageSize; ++i) {
            sAddressInfo info;
            info.seq_id = p * AddressBookUploader::kPageSize + i + 1;
            info.addresser_name = QStringLiteral("收件人%1").arg(info.seq_id);
            info.mobile = QStringLiteral("139%1").arg(info.seq_id, 8, 10, QLatin1Char('0'));
            info.street_info = QStringLiteral("广东省深圳市南山区科技园一路%1号").arg(info.seq_id);
            info.country_name = QStringLiteral("中国内地");
            page.append(AddressBookMessages::addressObject(info, 1,
                                                           AddressBookMessages::Form::Add));
        }
        bodies << QJsonDocument(page).toJson(QJsonDocument::Compact);
    }
    QNetworkAccessManager manager;
    answers.ns = 0;
    answers.pages = 0;
    int answered = 0;
    timer.restart();
    for (const QByteArray &body : qAsConst(bodies)) {
        QNetworkRequest request{QUrl(gateway.url(kAddReceiver))};
        request.setSslConfiguration(NetworkSecurity::sslConfiguration());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        NetworkSecurity::applySessionHeaders(request, g_sessionToken.toUtf8());
        QNetworkReply *reply = manager.post(request, body);
        QEventLoop wait;
        QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
        if (reply->error() == QNetworkReply::NoError && !reply->readAll().isEmpty())
            ++answered;
        reply->deleteLater();
    }
    const double bareSecs = timer.nsecsElapsed() / 1e9;
    if (answered != bodies.size()) {
        out << "the bare loop got " << answered << " answers of " << bodies.size() << "\n";
        return 1;
    }

    // The bare write-back: the same rows waiting again (not timed), then a
    // transaction of bound UPDATEs per page of 100.
    if (!db.exec(QStringLiteral("update user_address set user_id = null, operate_type = 1"))) {
        out << "cannot reset the rows\n";
        return 1;
    }
    const auto ids = db.query(QStringLiteral("select seq_id from user_address order by seq_id"),
                              false);
    const QSqlDatabase conn = db.userDatabase();
    timer.restart();
    for (int first = 0; first < ids.size(); first += AddressBookUploader::kPageSize) {
        const bool written = DatabaseOperator::inTransaction(conn, [&] {
            QSqlQuery update(conn);
            if (!update.prepare(QStringLiteral("update user_address set operate_type = 0, "
                                               "user_id = ? where seq_id = ? and "
                                               "(user_id is null or user_id = '')")))
                return false;
            for (int i = first; i < std::min<int>(ids.size(), first + AddressBookUploader::kPageSize);
                 ++i) {
                update.bindValue(0, QStringLiteral("B%1").arg(i));
                update.bindValue(1, ids.at(i).value(0));
                if (!update.exec())
                    return false;
            }
            return true;
        });
        if (!written) {
            out << "the bare write-back failed\n";
            return 1;
        }
    }
    const double storeSecs = timer.nsecsElapsed() / 1e9;

    const double perPage = uploadSecs * 1000 / std::max(1, uploadPages);
    const double storePerPage = storeSecs * 1000 / std::max(1, uploadPages);
    const double barePerPage = bareSecs * 1000 / std::max(1, bodies.size());
    out << QStringLiteral("import of %1 receivers (CSV through the dialog): %2 s, peak memory %3 MB "
                          "(%4 MB before)\n")
               .arg(kReceivers)
               .arg(importSecs, 0, 'f', 2)
               .arg(mb(importPeak), 0, 'f', 1)
               .arg(mb(beforeImport), 0, 'f', 1);
    out << QStringLiteral("upload of %1 pages of %2: %3 s, peak memory %4 MB (%5 MB before); "
                          "the gateway's handler %6 ms a page\n")
               .arg(uploadPages)
               .arg(AddressBookUploader::kPageSize)
               .arg(uploadSecs, 0, 'f', 2)
               .arg(mb(uploadPeak), 0, 'f', 1)
               .arg(mb(beforeUpload), 0, 'f', 1)
               .arg(uploadServerMs / std::max(1, uploadPages), 0, 'f', 2);
    out << QStringLiteral("ratio upload/import peak memory %1 (target <= 1.1)\n")
               .arg(double(uploadPeak) / std::max<qint64>(1, importPeak), 0, 'f', 2);
    out << QStringLiteral("time per page %1 ms, bare post loop %2 ms a page (the gateway's answer "
                          "time): ratio upload/answer %3\n")
               .arg(perPage, 0, 'f', 2)
               .arg(barePerPage, 0, 'f', 2)
               .arg(perPage / std::max(1e-9, barePerPage), 0, 'f', 2);
    out << QStringLiteral("bare write-back %1 ms a page: ratio upload/(answer + write-back) %2 "
                          "(target <= 1.5)\n")
               .arg(storePerPage, 0, 'f', 2)
               .arg(perPage / std::max(1e-9, barePerPage + storePerPage), 0, 'f', 2);
    return 0;
}
