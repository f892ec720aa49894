#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QMap>
#include <QString>

// Reply readers and link checks of the help pages, free of widgets.

// Question name -> URL, in ascending order of the names' character codes; a
// name inserted again replaces its URL.
using FaqQuestionMap = QMap<QString, QString>;

// The "obj" array of a FAQ reply: empty for an empty, non-JSON, non-object or
// unsuccessful reply and for a successful one without an "obj" array. The
// malformed cases (not JSON, not an object, "obj" missing) are logged.
QJsonArray parseFaqReply(const QByteArray &body);

// Adds every element's "questionName" -> "url" (missing fields read as "").
void readFaqQuestions(FaqQuestionMap &map, const QJsonArray &questions);

// The two catalogues of a catalogue reply. A catalogue counts only when its
// "catalogNumber" is the text "1" or "2" and its "f01Bos" is an array.
struct FaqCatalogs
{
    bool hasFirst = false;
    bool hasSecond = false;
    QString firstName;
    QString secondName;
    FaqQuestionMap first;
    FaqQuestionMap second;
};
FaqCatalogs readFaqCatalogs(const QJsonArray &catalogs);

// Whether a link taken from the server or the configuration may be opened:
// a valid http or https URL with a host.
bool isOpenableWebUrl(const QString &text);
// Opens the link with the desktop's URL handler when isOpenableWebUrl();
// false (and nothing opened) otherwise.
bool openWebUrl(const QString &text);

// The problem-report reply: the address in "data" when the body is a JSON
// object with a "status" key (its value is not examined); otherwise an empty
// text and *failure names what was wrong, for the log.
QString problemPageAddress(const QByteArray &body, QString *failure);
