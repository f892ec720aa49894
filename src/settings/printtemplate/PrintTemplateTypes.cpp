/*
 * Holds the fixed rules for template types, hide bits and custom layouts. Type numbers map to
 * names and preview pictures, and names map back to numbers. Hide bits are written as a
 * QDataStream blob by encodeHideBits() and read back by two functions that differ in how they
 * treat the length. Layout text goes through parseLayoutString() and layoutString(), which share
 * one seven-value format, and isInDefinableArea() tells whether a field's rectangle may lie where
 * it is placed.
 */
#include "PrintTemplateTypes.h"

#include "common/ClientLog.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>

namespace {

// The stream format of hide_info (the Qt 5.6 format).
constexpr int kStreamVersion = QDataStream::Qt_5_6;
// Stops the build if the constant is changed, because writer and reader share it and stored blobs
// must stay readable.
static_assert(kStreamVersion == 17, "hide_info uses stream version 17");

// Positions of the bits that start out set. Each must be below kHideBitCount, as setBit() does not
// enlarge the array.
const int kDefaultSetBits[] = {2,  4,  7,  8,  9,  10, 14, 15, 17, 18,
                               20, 22, 23, 26, 27, 28, 29, 30, 35};

// Reads pairs of a text and a bool and keeps only the bool. With a limit of 0 or more the result
// has exactly that many bits, the ones absent from the blob being clear; a negative limit takes as
// many as the blob holds.
QBitArray readEntries(const QByteArray &blob, int limit)
{
    QDataStream in(blob);
    in.setVersion(kStreamVersion);
    in.setByteOrder(QDataStream::BigEndian);
    QList<bool> values;
    while (!in.atEnd() && (limit < 0 || values.size() < limit)) {
        QString text;
        bool bit = false;
        in >> text >> bit;
        // Checked before the value is kept, so an entry cut off at the end is dropped while the
        // ones before it stay.
        if (in.status() != QDataStream::Ok)
            break;
        values << bit;
    }
    QBitArray bits(limit < 0 ? values.size() : limit);
    for (int i = 0; i < values.size(); ++i)
        bits.setBit(i, values.at(i));
    return bits;
}

} // namespace

// Tries the fixed names first, which match whatever the interface language is, and then the
// translated ones. Types 0 to 3 never come back: they share their names with 4 to 7, so type 1
// turned into a name and back gives 5.
int templateTypeFromName(const QString &name)
{
    static const QList<QPair<QString, int>> names = {
        {QStringLiteral("匿码150"), 4},       {QStringLiteral("KX_150"), 4},
        {QStringLiteral("匿码180"), 5},       {QStringLiteral("KX_180"), 5},
        {QStringLiteral("匿码210"), 6},       {QStringLiteral("KX_210"), 6},
        {QStringLiteral("匿码A4"), 7},        {QStringLiteral("KX_A4"), 7},
        {QStringLiteral("定制化医药210"), 8}, {QStringLiteral("境外件150"), 9},
        {QStringLiteral("境外件A4"), 10},
    };
    for (const auto &pair : names)
        if (pair.first == name)
            return pair.second;
    // The list shows the name in the interface language.
    for (int type = 4; type <= 10; ++type)
        if (templateTypeName(type) == name)
            return type;
    // An unknown or empty name counts as type 4, matching templateTypeName(), which gives type 4's
    // name for unknown numbers.
    return 4;
}

QString templateTypeName(int type)
{
    switch (type) {
    case 1:
    case 5:
        return QCoreApplication::translate("PrintTemplateTypes", "匿码180");
    case 2:
    case 6:
        return QCoreApplication::translate("PrintTemplateTypes", "匿码210");
    case 3:
    case 7:
        return QCoreApplication::translate("PrintTemplateTypes", "匿码A4");
    case 8:
        return QCoreApplication::translate("PrintTemplateTypes", "定制化医药210");
    case 9:
        return QCoreApplication::translate("PrintTemplateTypes", "境外件150");
    case 10:
        return QCoreApplication::translate("PrintTemplateTypes", "境外件A4");
    // Covers types 0 and 4 as well as numbers outside the list.
    default:
        return QCoreApplication::translate("PrintTemplateTypes", "匿码150");
    }
}

QString templatePreviewPath(int type)
{
    switch (type) {
    case 0:
    case 4:
        return QStringLiteral(":/images/settings/NM_150.png");
    case 1:
    case 5:
        return QStringLiteral(":/images/settings/NM_180.png");
    case 2:
    case 6:
        return QStringLiteral(":/images/settings/NM_210.png");
    case 3:
    case 7:
        return QStringLiteral(":/images/settings/NM_A4.png");
    case 8:
        return QStringLiteral(":/images/settings/wmz_custorm.png");
    case 9:
        return QStringLiteral(":/images/settings/overSeas.png");
    case 10:
        return QStringLiteral(":/images/settings/overSeas_A4.png");
    default:
        return QString();
    }
}

// The texts are translated anew at each call, so the list follows the interface language. hotline
// goes in after translation, which means a translated text has to keep its %1.
QStringList hideBitTexts(const QString &hotline)
{
    const auto text = [](const char *source) {
        return QCoreApplication::translate("PrintTemplateTypes", source);
    };
    return {
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "寄件人姓名")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "寄件人地址(半隐藏)")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "寄件人电话")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "收件人姓名")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "收件人电话")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "收件人地址(半隐藏)")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "托寄物重量")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "托寄物名称")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "代收卡号")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "月结卡号")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "保价金额")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "货物价值")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "寄件人公司")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "收件人公司")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "运费")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "费用合计")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "包裹件数")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "订单号")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "订单条形码")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "业务类型")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "付款方式")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "计费重量")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "代收货款服务费")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "签单返还服务费")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "隐藏存根联")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "签回单号")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "代收货款")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "保价服务费")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "包装费用")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "易碎宝服务费")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "超长超重服务费")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "商品编码")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "寄件人地址(全隐藏)")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "收件人地址(全隐藏)")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "使用A4纸打印")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "不打印Logo")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "简体版Logo")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "繁体版Logo+台湾电话")),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "繁体版Logo+%1电话")).arg(hotline),
        text(QT_TRANSLATE_NOOP("PrintTemplateTypes", "繁体版Logo+不打印电话")),
    };
}

QBitArray defaultHideBits()
{
    QBitArray bits(kHideBitCount);
    for (int bit : kDefaultSetBits)
        bits.setBit(bit);
    return bits;
}

// The text before each bit is the same constant, and the reader skips it, but it has to be written
// because the format expects a pair. One bit takes 13 bytes: 4 for the length, 8 for four UTF-16
// characters and 1 for the bool.
QByteArray encodeHideBits(const QBitArray &bits)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out.setByteOrder(QDataStream::BigEndian);
    for (int i = 0; i < bits.size(); ++i)
        out << QStringLiteral("test") << bits.testBit(i);
    return blob;
}

// Gives exactly kHideBitCount bits: a shorter blob is filled up with clear bits, and entries past
// the limit are not read.
QBitArray readHideBits(const QByteArray &blob)
{
    return readEntries(blob, kHideBitCount);
}

// Keeps the stored number of bits. A blob of 30 bytes written by encodeHideBits() and then cut
// gives 2, since the third 13-byte entry is incomplete.
QBitArray readAllHideBits(const QByteArray &blob)
{
    return readEntries(blob, -1);
}

// Pieces are separated by "|" and hold id, x, y, width, height, bold and font size:
// "3,10,20,30,5,1,9" is field 3 at 10/20, 30 wide, 5 high, bold, size 9. A bad piece is logged and
// skipped without losing the others; empty pieces, as after a trailing "|", are skipped silently.
QList<LayoutEntry> parseLayoutString(const QString &text)
{
    QList<LayoutEntry> entries;
    if (text.isEmpty())
        return entries;
    const QStringList pieces = text.split(QLatin1Char('|'));
    for (const QString &piece : pieces) {
        if (piece.isEmpty())
            continue;
        const QStringList values = piece.split(QLatin1Char(','));
        // Tested first, because at() below must not go past the end of a shorter list.
        bool ok = values.size() == 7;
        LayoutEntry entry;
        if (ok) {
            bool okId = false, okX = false, okY = false, okW = false, okH = false, okSize = false;
            entry.id = values.at(0).toInt(&okId);
            entry.x = values.at(1).toDouble(&okX);
            entry.y = values.at(2).toDouble(&okY);
            entry.w = values.at(3).toDouble(&okW);
            entry.h = values.at(4).toDouble(&okH);
            // Any value but "1" means not bold and does not make the piece invalid.
            entry.bold = values.at(5) == QLatin1String("1");
            entry.fontSize = values.at(6).toInt(&okSize);
            ok = okId && okX && okY && okW && okH && okSize && entry.id >= 0
                 && entry.id < kCustomFieldCount;
        }
        if (!ok) {
            CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("系统设置"),
                       QStringLiteral("自定义打印布局项无效, 已跳过: ") + piece);
            continue;
        }
        entries << entry;
    }
    return entries;
}

// Coordinates lose their fraction, cut towards zero: 12.9 is written as 12. An empty list gives an
// empty text, which parseLayoutString() reads back as an empty list.
QString layoutString(const QList<LayoutEntry> &entries)
{
    QStringList pieces;
    for (const LayoutEntry &e : entries)
        pieces << QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                      .arg(e.id)
                      .arg(int(e.x))
                      .arg(int(e.y))
                      .arg(int(e.w))
                      .arg(int(e.h))
                      .arg(e.bold ? 1 : 0)
                      .arg(e.fontSize);
    return pieces.join(QLatin1Char('|'));
}

// The whole rectangle must lie strictly inside one area; touching a border fails. For type 4, x =
// 3, y = 102, w = 94, h = 25 ends at 97/127 and fits, while h = 26 ends at 128 and does not. A
// field that crosses the line between two areas fits neither.
bool isInDefinableArea(int type, int x, int y, int w, int h, int id)
{
    const int r = x + w;
    const int b = y + h;
    const auto label150 = [&] {
        return x > 2 && ((r < 98 && y > 101 && b < 128) || (r < 50 && y > 128 && b < 149));
    };
    switch (type) {
    case 4:
        return label150();
    case 5:
        return x > 2 && ((r < 98 && y > 127 && b < 155) || (r < 50 && y > 155 && b < 178));
    // The id matters for this type alone: fields below kThirdPartFirstId use the areas of type 4,
    // the others two boxes further down, left and right of x = 33.
    case 6:
        if (id < kThirdPartFirstId)
            return label150();
        return (x > 2 && r < 33 && y > 185 && b < 198) || (x > 33 && r < 98 && y > 185 && b < 203);
    default:
        return false;
    }
}
