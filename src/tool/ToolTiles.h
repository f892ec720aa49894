#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// What the tools page shows and asks without widgets: its tiles by account
// type and feature switches, and the addresses of the courier's web portals.
namespace ToolTiles {

// The tiles of the tools page, in grid order.
enum Tile {
    ScanPrint = 0,
    Skyview,
    PrinterDriver,
    Billing,
    PickArea,
    Freight,
    IdCardUpload,
    GroupManagement,
    WaybillsGrab,
    SignBack,
    Weighing,
    ChildPrint,
    TileCount
};

struct TileSpec
{
    Tile tile;
    const char *icon;
    const char *title;
    const char *description;
};

// Icon, title and description of a tile (texts untranslated).
const TileSpec &spec(Tile tile);

// The tiles that exist for an account, in grid order: the first seven always,
// group management for account type 1 only, then grabbing, sign-back,
// weighing and child waybills by the feature switches 6, 1, 2 and 3.
QList<Tile> visibleTiles(int accountType, const std::function<bool(int feature)> &hasFeature);

// Grid position of the i-th existing tile (3 per row) and the height of the
// grid content for count tiles (300 px per row).
constexpr int kColumns = 3;
constexpr int kRowHeight = 300;
inline int rowOf(int index)
{
    return index / kColumns;
}
inline int columnOf(int index)
{
    return index % kColumns;
}
inline int contentHeight(int count)
{
    return (count + kColumns - 1) / kColumns * kRowHeight;
}

// The portal links 0..4: "收派范围查询", "运费查询", "部门管理", "账单查询",
// "天眺看板". Links 0 and 1 carry the language: "/zh-TW" for language 1,
// "/en_US" for language 2.
QString portalUrl(const QString &host, int link, int language);

// The address a portal reply asks to open: "obj" of a reply whose "success"
// is true, when it is an http or https URL with a host; an empty URL else
// (not JSON, refused, no address, another scheme).
QUrl portalAddress(const QByteArray &body);

} // namespace ToolTiles
