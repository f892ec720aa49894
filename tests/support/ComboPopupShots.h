#pragma once

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QTest>

// Screenshots of a styled combo box's open list, for the tests that check the
// list shows its current item.
namespace ComboPopupShots {

// Opens the combo box's list, renders it (written to NQP_SCREENSHOT_DIR when
// set) and returns the picture of its current item.
inline QImage currentPopupItem(QComboBox *combo, const QString &name)
{
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    if (!QTest::qWaitForWindowExposed(view->window()))
        return QImage();
    QCoreApplication::processEvents();
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        view->window()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    // The part of the item that shows: an item may be wider than the list.
    const QRect item =
        view->visualRect(view->model()->index(combo->currentIndex(), combo->modelColumn()))
            .intersected(view->viewport()->rect());
    const QImage image = view->viewport()->grab(item).toImage();
    combo->hidePopup();
    return image;
}

// The current item shows its text white on the blue of the chosen item.
inline bool showsChosenItem(const QImage &item)
{
    int blue = 0;
    int light = 0;
    for (int y = 0; y < item.height(); ++y) {
        for (int x = 0; x < item.width(); ++x) {
            const QColor c(item.pixel(x, y));
            if (qAbs(c.red() - 0x1c) < 12 && qAbs(c.green() - 0x81) < 12
                && qAbs(c.blue() - 0xdb) < 12)
                ++blue;
            else if (c.lightness() > 200)
                ++light;
        }
    }
    const int all = item.width() * item.height();
    return all > 0 && blue > all / 2 && light > 10;
}

} // namespace ComboPopupShots
