#pragma once

#include <QString>

#include <functional>

class DatabaseOperator;
class HttpCommObject;
class QWidget;

// The gateway paths and texts of one kind of export authorisation. The order
// list, the weighing review, the grabbed orders and the scan-print list use
// forOrders(); the address book uses forAddressBook().
struct ExportAuthSettings
{
    QString smsRequestPath;    // asks the gateway to send the SMS code
    QString smsCheckPath;      // + "/" + code
    QString passwordCheckPath; // + "/" + MD5 hex of the second-level password
    int refusedResult = -1;    // not authorised: no choice, no code sent, code page left
    int deniedResult = -1;     // the gateway refused the password or code, or did not answer
    // Shown (title "错误") when the gateway refuses to send the SMS code
    // without an "errorMessage".
    QString refusedText;
    // Shown (title "错误") when the gateway refuses the password or code
    // without an "errorMessage".
    QString codeRefusedText;
    QString networkFailureText;
    bool hidePasswordChoice = false;

    static ExportAuthSettings forOrders();
    static ExportAuthSettings forAddressBook();
};

// The two gateway calls of a round. An empty function takes the paths of the
// settings through a request object of its own.
struct ExportAuthRequests
{
    // Asks the gateway to send the SMS code; true when it did.
    std::function<bool()> sendSmsCode;
    // Checks path + suffix (suffix: "/" + MD5 hex of the password, or the
    // code); true when the gateway accepted.
    std::function<bool(const QString &path, const QString &suffix)> checkIdentity;
};

// One blocking GET of url through request; true when the gateway answered
// "success": true. A refusal shows its "errorMessage" (refusedText when it
// has none) and a missing answer networkFailureText, both over parent under
// "错误"; a lost session and an empty reply object show nothing.
bool askExportGateway(QWidget *parent, HttpCommObject &request, const QString &url,
                      const QString &refusedText, const QString &networkFailureText);

namespace ExportAuthorization {
constexpr int Authorized = 1;
constexpr int Back = -2;
} // namespace ExportAuthorization

// One round of the export authorisation: the choice dialog, the SMS-code
// request when the code was chosen, the input box and the check with the
// gateway. Dialogs open over parent. Returns 1 authorised, -2 when the user
// went back from the password page (run it again), settings.deniedResult when
// the check did not pass, settings.refusedResult otherwise. The password's MD5
// is sent only to an https gateway.
int runExportAuthorization(QWidget *parent, DatabaseOperator *database,
                           const ExportAuthSettings &settings,
                           const ExportAuthRequests &requests = {});

// Runs rounds until the answer is not -2; true only when authorised.
bool authorizeExport(QWidget *parent, DatabaseOperator *database,
                     const ExportAuthSettings &settings);
