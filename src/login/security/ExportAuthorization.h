#pragma once

#include <QString>

class DatabaseOperator;
class QWidget;

// The gateway paths and texts of one kind of export authorisation. The order
// list, the weighing review, the grabbed orders and the scan-print list use
// forOrders(); the address book uses forAddressBook().
struct ExportAuthSettings
{
    QString smsRequestPath;    // asks the gateway to send the SMS code
    QString smsCheckPath;      // + "/" + code
    QString passwordCheckPath; // + "/" + MD5 hex of the second-level password
    int refusedResult = -1;    // not authorised
    // Shown (title "错误") when the gateway refuses without an "errorMessage".
    QString refusedText;
    QString networkFailureText;
    bool hidePasswordChoice = false;

    static ExportAuthSettings forOrders();
    static ExportAuthSettings forAddressBook();
};

namespace ExportAuthorization {
constexpr int Authorized = 1;
constexpr int Back = -2;
} // namespace ExportAuthorization

// One round of the export authorisation: the choice dialog, the SMS-code
// request when the code was chosen, the input box and the check with the
// gateway. Dialogs open over parent. Returns 1 authorised, -2 when the user
// went back from the password page (run it again), settings.refusedResult
// otherwise. The password's MD5 is sent only to an https gateway.
int runExportAuthorization(QWidget *parent, DatabaseOperator *database,
                           const ExportAuthSettings &settings);

// Runs rounds until the answer is not -2; true only when authorised.
bool authorizeExport(QWidget *parent, DatabaseOperator *database,
                     const ExportAuthSettings &settings);
