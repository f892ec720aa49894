#pragma once

#include <QString>

// The row tests of the delivery page's status tiles, over order_waybill. The
// tiles' list conditions and the counters that count them read these, so a
// tile always lists the rows its count counts.
namespace OrderTiles {

inline constexpr char kUnsubmitted[] = "order_status = '0'";
inline constexpr char kNeverPrinted[] =
    "(print_status = '0' or print_status = '' or print_status is NULL)";
inline constexpr char kPrinted[] = "print_status > '0'";
inline constexpr char kCancelled[] = "order_status = '7'";

// Never printed and submitted: the "未打印" tile.
inline QString unprinted()
{
    return QLatin1String(kNeverPrinted) + QStringLiteral(" and order_status > '0'");
}

} // namespace OrderTiles
