#include "ModalHooks.h"

#include "DialogAnswers.h"

#include <QFileInfo>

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
        return DialogAnswers::takeFileAnswer(caption).value(0);
    return QString();
}

QString getSaveWorkbookName(Parent parent, const QString &caption, const QString &dir,
                            const QString &filter)
{
    return withWorkbookExtension(getSaveFileName(parent, caption, dir, filter));
}

int information(Parent parent, const QString &title, const QString &text, const QString &buttonText)
{
    if (g_information)
        return g_information(parent, title, text, buttonText);
    int answer = 0;
    DialogAnswers::answerMessageBox(title, text, &answer);
    return answer;
}

QString withWorkbookExtension(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path + QStringLiteral(".xls");
    return path;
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
