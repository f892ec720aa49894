#pragma once

#include <QString>

#include <functional>

// The modal questions that logic code (no widgets) puts to the user: a save
// dialog and an information box. The program installs the real ones (the file
// dialogs and message_box) at start-up. Without an installed function the
// scripted answers of DialogAnswers are taken when dialogs are scripted
// (tests); otherwise the dialog counts as cancelled and the box shows nothing.
namespace ModalHooks {

// Over which window a dialog opens.
enum class Parent { None, MainWindow };

using SaveFileNameFn = std::function<QString(Parent parent, const QString &caption,
                                             const QString &dir, const QString &filter)>;
using InformationFn = std::function<int(Parent parent, const QString &title, const QString &text,
                                        const QString &buttonText)>;

// The chosen path; empty when the dialog was cancelled.
QString getSaveFileName(Parent parent, const QString &caption, const QString &dir,
                        const QString &filter);
// The save dialog of a workbook: the chosen name as workbookPath() makes it
// (the dialogs of this system do not add the filter's extension).
QString getSaveWorkbookName(Parent parent, const QString &caption, const QString &dir,
                            const QString &filter);
// One button; the box's answer.
int information(Parent parent, const QString &title, const QString &text,
                const QString &buttonText);

// The path a workbook export writes to: the chosen path as it stands when it
// ends in a kind the workbook writer takes (".xls", ".xlsx", ".et"), else with
// the extension of the filter's first pattern appended (".xls" for
// "excel(*.xls *.xlsx)"), so that a name with dots of its own ("..._2026.12.14")
// is written too. Empty stays empty.
QString workbookPath(const QString &path, const QString &filter);

// An empty function removes the installed one.
void setSaveFileName(SaveFileNameFn fn);
void setInformation(InformationFn fn);

} // namespace ModalHooks
