#pragma once

// Helpers of the .xls writer tests: the independent readers (xlrd and, through
// LibreOffice, openpyxl) run by tests/common/data/xls_peer.py, the cells they
// are expected to see, and records of the binary format made by hand.

#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>

#include "GroupProcess.h"
#include <QStandardPaths>
#include <QVector>

using Table = QList<QVariantList>;
Q_DECLARE_METATYPE(Table)

namespace XlsPeers {

const QString kPython = QStringLiteral("/usr/bin/python3");

inline QByteArray runPeer(const QStringList &arguments)
{
    QProcess process;
    process.start(kPython, QStringList{testDataPath(QStringLiteral("xls_peer.py"))} + arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning().noquote() << "xls_peer.py" << arguments
                             << "failed:" << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}

// The sheets a peer reads: [{"name", "cells": {"A1": ...}, ...}].
inline QJsonArray peerSheets(const QString &mode, const QString &path)
{
    return QJsonDocument::fromJson(runPeer({mode, path})).object().value("sheets").toArray();
}

inline QString soffice()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// The files converted to .xlsx by one run of LibreOffice (its own profile
// folder under work), each read by openpyxl, by file name; a file that was
// not converted gives an empty array. One run for many files, as LibreOffice
// takes long to start.
inline QMap<QString, QJsonArray> officeSheets(const QStringList &paths, const QString &work)
{
    const QString outDir = work + QStringLiteral("/converted");
    QDir().mkpath(outDir);
    GroupProcess p;
    p.start(soffice(), QStringList{officeProfileOption(work + QStringLiteral("/profile")),
                                   QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                   QStringLiteral("xlsx"), QStringLiteral("--outdir"), outDir}
                           + paths);
    if (!p.waitForFinished(300000))
        return {}; // the whole group goes with p
    QMap<QString, QJsonArray> seen;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        seen.insert(info.fileName(), peerSheets(QStringLiteral("openpyxl"),
                                                outDir + QLatin1Char('/') + info.completeBaseName()
                                                    + QStringLiteral(".xlsx")));
    }
    return seen;
}

inline QString coordinate(int row, int column)
{
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar('A' + (c - 1) % 26));
    return name + QString::number(row + 1);
}

// What a table written from (row, column) shows: every row as wide as the
// first, texts only, empty texts left out.
inline QJsonObject expectedCells(const Table &rows, int startRow = 0, int startColumn = 0)
{
    QJsonObject cells;
    const int width = rows.isEmpty() ? 0 : rows.first().size();
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < width && c < rows.at(r).size(); ++c) {
            const QString text = rows.at(r).at(c).toString();
            if (!text.isEmpty())
                cells.insert(coordinate(startRow + r, startColumn + c), text);
        }
    }
    return cells;
}

inline QString compact(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
}

// Cells of one sheet compared as sorted JSON, so that a mismatch shows itself.
inline void compareCells(const QJsonValue &actual, const QJsonObject &expected)
{
    const QJsonObject a = actual.toObject();
    if (a == expected)
        return;
    QStringList diff;
    for (auto it = expected.begin(); it != expected.end() && diff.size() < 5; ++it) {
        if (a.value(it.key()) != it.value())
            diff << it.key() + QStringLiteral(": expected ") + it.value().toVariant().toString()
                        + QStringLiteral(", got ") + a.value(it.key()).toVariant().toString();
    }
    for (auto it = a.begin(); it != a.end() && diff.size() < 10; ++it) {
        if (!expected.contains(it.key()))
            diff << it.key() + QStringLiteral(": unexpected ") + it.value().toVariant().toString();
    }
    QFAIL(qPrintable(QStringLiteral("%1 cells, expected %2: ").arg(a.size()).arg(expected.size())
                     + diff.join(QStringLiteral("; "))));
}

// The table our reader gives for a written one: the used rectangle, texts.
inline Table expectedTable(const Table &rows)
{
    Table table;
    const int width = rows.isEmpty() ? 0 : rows.first().size();
    for (const QVariantList &row : rows) {
        QVariantList cells;
        for (int c = 0; c < width; ++c)
            cells << QVariant(c < row.size() ? row.at(c).toString() : QString());
        table << cells;
    }
    return table;
}

inline QString distinctText(int i)
{
    // Latin, Chinese and mixed texts of lengths that cut texts at record ends.
    switch (i % 3) {
    case 0:
        return QStringLiteral("text-%1-").arg(i).repeated(1 + i % 11);
    case 1:
        return QStringLiteral("中文%1").arg(i).repeated(1 + i % 13);
    default:
        return QStringLiteral("é%1中").arg(i);
    }
}

inline QByteArray le16(quint16 v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
}

inline QByteArray le32(quint32 v)
{
    return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16));
}

inline QByteArray record(quint16 type, const QByteArray &data)
{
    return le16(type) + le16(quint16(data.size())) + data;
}

// The types of the records of a stream, in order.
inline QList<quint16> recordTypes(const QByteArray &stream)
{
    QList<quint16> types;
    for (int pos = 0; pos + 4 <= stream.size();) {
        const quint16 type = quint8(stream[pos]) | quint8(stream[pos + 1]) << 8;
        const int length = quint8(stream[pos + 2]) | quint8(stream[pos + 3]) << 8;
        if (type == 0 && length == 0)
            break; // the padding after the last sheet
        types << type;
        pos += 4 + length;
    }
    return types;
}

// The new books the writer tests write: test row, file name, table, and
// whether LibreOffice reads it too.
struct NewBook
{
    const char *row;
    QString name;
    Table rows;
    bool office;
};

inline QVector<NewBook> newBooks()
{
    QVector<NewBook> books;
    books.append({"Chinese texts, numbers and dates as texts", QStringLiteral("新建.xls"),
                  Table{{"单号", "收件人", "重量", "日期"},
                        {"KX1234567890", "张三（北京）", 1.5, QDate(2026, 3, 5)},
                        {13800138000.0, "Zoë ünïcode", "😀 emoji", "tab\tand\nnewline"}},
                  true});
    books.append({"empty cells, ragged rows, .et", QStringLiteral("ragged.et"),
                  Table{{"a", "", "c"}, {"d", "e", "f", "extra", "more"}, {"g"}, {}, {"", "", "z"}},
                  true});
    Table many;
    for (int i = 0; i < 10000; ++i)
        many << QVariantList{distinctText(i), QStringLiteral("重复"), QString::number(i)};
    books.append(
        {"10,000 distinct texts over CONTINUE records", QStringLiteral("many.xls"), many, true});
    // Texts in UTF-16 of many lengths with emoji, each ending in one: in the
    // table of shared texts some pairs fall on the end of a record, and each
    // stays whole in it.
    Table emoji;
    for (int i = 0; i < 3000; ++i)
        emoji << QVariantList{QStringLiteral("收件人%1 😀").arg(i).repeated(1 + i % 9)};
    books.append({"3,000 texts ending in an emoji", QStringLiteral("emoji.xls"), emoji, false});
    return books;
}

// The rows written into the template from its third row, and every cell a
// reader then sees on its first sheet.
inline Table filledTemplateRows()
{
    return Table{{"KX001", "李雷", "13800138000", "地址不全"},
                 {"KX002", "韩梅梅", 13912345678.0, "电话错误", "extra"},
                 {"KX003"}};
}

inline QJsonObject filledTemplateCells()
{
    QJsonObject expected = expectedCells(filledTemplateRows(), 2, 0);
    expected.insert("A1", "订单错误信息");
    const QStringList titles{"单号", "收件人", "电话", "错误原因"};
    for (int c = 0; c < titles.size(); ++c)
        expected.insert(coordinate(1, c), titles.at(c));
    expected.insert("F3", 42.0); // a template cell beside the table stays
    return expected;
}

} // namespace XlsPeers
