#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class DatabaseOperator;

// The server-made layouts of the customised 100×210 waybill: cached in
// tb_cloud_print_template of the user's file, fetched at start-up when the
// cache is incomplete, and parsed into GlobalData's element and picture maps.
namespace CloudTemplates {

// The three template keys of the customised waybill.
extern const char *const kMotherBill01;
extern const char *const kMotherBill02;
extern const char *const kSonBill01;

// "/kx_nqp_sysbar/tiOrderDefaultSetting/f50"
QString requestPath();

// The request body {"templetNo": "", "version": cloudPrint/templateVersion}.
QByteArray requestBody();

// With the cache holding each of the three keys once: parses the cached layouts and
// returns false (nothing to fetch). Otherwise empties the cache, appends the
// request to urls and bodies and returns true.
bool request(DatabaseOperator *db, QStringList &urls, QList<QByteArray> &bodies);

// Stores and parses the templates of a reply; a reply without "success" true
// stores nothing.
void handleReply(DatabaseOperator *db, const QByteArray &body);

// Parses one layout text into GlobalData's cloud-template elements (under
// key) and pictures. A layout without elements leaves the key's previous
// elements in place.
void parseCloudTemplate(const QString &key, const QString &text);

} // namespace CloudTemplates
