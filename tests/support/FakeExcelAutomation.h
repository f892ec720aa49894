#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "common/kx_excel_fast.h"

// A spreadsheet program for tests of kx_excel_fast and of the exports and
// imports that try it before the workbook library. While it lives it answers
// for the programs listed in `programs`; kx_excel_fast then drives it the
// way it drives Excel or WPS. Every step is recorded in `calls`, and the step
// named by `failAt` (an automation name such as "Add", "Open(const QString&)",
// "Item(int)", "Range(const QString&)", "Value", "SetValue(const QVariant&)",
// or a program identifier) fails: no sub-object, no answer, a refused value,
// or a program that does not start.
//
// Recorded entries: "start <program id>", "<name>" for a call or a sub-object,
// followed by " " and the arguments joined by "," when there are any;
// "get <property>" and "set <property>" for properties.
class FakeExcelAutomation
{
public:
    struct Merge
    {
        int row;         // top-left cell, counted from 1
        int column;
        int rowCount;
        int columnCount;
    };

    FakeExcelAutomation();
    ~FakeExcelAutomation();
    FakeExcelAutomation(const FakeExcelAutomation &) = delete;
    FakeExcelAutomation &operator=(const FakeExcelAutomation &) = delete;

    // Programs that answer; Excel alone by default.
    QStringList programs{QStringLiteral("Excel.Application")};
    QString failAt;
    // Whether "Activate(void)" answers with a value.
    bool activateAnswers = true;
    int sheetCount = 3;
    // What "Value" of the used range answers: a list of row lists, a bare
    // value for a single cell.
    QVariant usedRange;
    QList<Merge> merges;

    QStringList calls;
    // The last range written, its address and value.
    QString writtenAddress;
    QVariant writtenValue;
    // Automation objects alive now; 0 once kx_excel_fast has let go of all.
    int liveObjects = 0;
    // Whether a workbook was added or opened and not yet closed.
    bool workbookHeld = false;

    // Calls recorded whose entry starts with prefix.
    QStringList callsStartingWith(const QString &prefix) const;
    // Merge area holding the cell, or null.
    const Merge *mergeAt(int row, int column) const;
};
