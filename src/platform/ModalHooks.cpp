#include "ModalHooks.h"

#include "DialogAnswers.h"

#include <QRegularExpression>

namespace ModalHooks {
namespace {
SaveFileNameFn g_saveFileName;
InformationFn g_information;
} // namespace

QString getSaveFileName(Parent parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    if (g_saveFileName)
        return g_saveFileName(parent, caption, dir, filter);
    if (DialogAnswers::isScripted())
        return DialogAnswers::takeFileAnswer(caption, dir).value(0);
    return QString();
}

QString getSaveWorkbookName(Parent parent, const QString &caption, const QString &dir,
                            const QString &filter)
{
    // The installed dialogs give no chosen filter: the first one counts, as in
    // the one-filter dialogs of this system.
    return workbookPath(getSaveFileName(parent, caption, dir, filter), filter);
}

int information(Parent parent, const QString &title, const QString &text, const QString &buttonText)
{
    if (g_information)
        return g_information(parent, title, text, buttonText);
    int answer = 0;
    DialogAnswers::answerMessageBox(title, text, &answer);
    return answer;
}

QString workbookPath(const QString &path, const QString &filter)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    // The kinds the workbook writer takes, spelt as it compares them.
    for (const char *kind : {".xlsx", ".xls", ".et"})
        if (path.endsWith(QLatin1String(kind)))
            return path;
    // The first pattern of the filter ("excel(*.xls *.xlsx)" gives ".xls").
    static const QRegularExpression pattern(QStringLiteral("\\*(\\.[A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return path + (match.hasMatch() ? match.captured(1) : QStringLiteral(".xls"));
}

void setSaveFileName(SaveFileNameFn fn)
{
    g_saveFileName = std::move(fn);
}
void setInformation(InformationFn fn)
{
    g_information = std::move(fn);
}

} // namespace ModalHooks
