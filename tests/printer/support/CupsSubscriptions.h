#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cups/cups.h>

// The subscriptions a test's own scheduler holds, seen and made as any user
// (its policy lets every user ask).
namespace CupsSubscriptions {

// One request on a connection of its own (the scheduler may have been
// started anew since the last one): the answer, null when none came.
inline ipp_t *ask(ipp_t *request)
{
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                10000, nullptr);
    if (!http) {
        ippDelete(request);
        return nullptr;
    }
    ipp_t *response = cupsDoRequest(http, request, "/");
    httpClose(http);
    return response;
}

struct Listed
{
    int id = 0;
    QString user;
    QByteArray mark; // notify-user-data
};

// Every subscription the scheduler holds, of every user; false when it did
// not answer.
inline bool all(QVector<Listed> *list)
{
    list->clear();
    ipp_t *request = ippNewRequest(IPP_OP_GET_SUBSCRIPTIONS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddBoolean(request, IPP_TAG_OPERATION, "my-subscriptions", 0);
    ipp_t *response = ask(request);
    if (!response)
        return false;
    const ipp_status_t status = ippGetStatusCode(response);
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        ippDelete(response);
        return true; // none
    }
    Listed one;
    for (ipp_attribute_t *attribute = ippFirstAttribute(response); attribute;
         attribute = ippNextAttribute(response)) {
        const char *name = ippGetName(attribute);
        if (ippGetGroupTag(attribute) != IPP_TAG_SUBSCRIPTION || !name) {
            if (one.id > 0)
                list->append(one);
            one = Listed();
            continue;
        }
        if (qstrcmp(name, "notify-subscription-id") == 0) {
            one.id = ippGetInteger(attribute, 0);
        } else if (qstrcmp(name, "notify-subscriber-user-name") == 0) {
            one.user = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
        } else if (qstrcmp(name, "notify-user-data") == 0) {
            int length = 0;
            const void *data = ippGetOctetString(attribute, 0, &length);
            one.mark = QByteArray(static_cast<const char *>(data), data ? length : 0);
        }
    }
    if (one.id > 0)
        list->append(one);
    ippDelete(response);
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

inline QList<int> ids()
{
    QVector<Listed> list;
    all(&list);
    QList<int> result;
    for (const Listed &one : list)
        result << one.id;
    return result;
}

// A subscription to job ends made as `user` on the printer (empty: the
// whole server), with notify-user-data `mark` (none when empty): its id, 0
// when the scheduler made none.
inline int make(const QString &user, const QString &printer, const QByteArray &mark)
{
    char uri[HTTP_MAX_URI];
    if (printer.isEmpty())
        qstrncpy(uri, "ipp://localhost/", sizeof uri);
    else if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                              "/printers/%s", printer.toUtf8().constData())
             != HTTP_URI_STATUS_OK)
        return 0;
    ipp_t *request = ippNewRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 user.toUtf8().constData());
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr,
                 "ippget");
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", nullptr,
                 "job-completed");
    if (!mark.isEmpty())
        ippAddOctetString(request, IPP_TAG_SUBSCRIPTION, "notify-user-data", mark.constData(),
                          mark.size());
    ipp_t *response = ask(request);
    if (!response)
        return 0;
    ipp_attribute_t *id = ippFindAttribute(response, "notify-subscription-id", IPP_TAG_INTEGER);
    const int made = id ? ippGetInteger(id, 0) : 0;
    ippDelete(response);
    return made;
}

} // namespace CupsSubscriptions
