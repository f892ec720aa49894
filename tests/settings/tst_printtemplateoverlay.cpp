// The resize-handle overlay: handle placement, drags through real mouse
// events (press, move with the button held, release), the clamps and guards,
// and what reaches the selection manager.
#define QTEST_QPA_MOUSE_HANDLING
#include <QLabel>
#include <QSignalSpy>

#include "TestSupport.h"
#include "settings/printtemplate/WidgetSelection.h"

// The spies hand signal arguments back as QVariants, and the release tests read the first one with
// value<QWidget *>().
Q_DECLARE_METATYPE(QWidget *)

namespace {

// A point of a handle that the move handle (stacked above the target) does
// not cover: the half of the handle outside the target.
QPoint pressPoint(WidgetHandle *h)
{
    // Offsets inside a 6 px handle, indexed by type 0 to 7. Type 3 sits at (147, 72), so adding
    // (4, 3) presses at (151, 75), just right of a target whose last column is 149.
    static const int dx[] = {1, 3, 4, 4, 4, 3, 1, 1};
    static const int dy[] = {1, 1, 1, 3, 4, 4, 4, 3};
    // The move handle is type 8, past the end of both tables, so it has to leave before they are
    // indexed. It covers the target itself, so its centre will do.
    if (h->type() == WidgetHandle::HandleMove)
        return h->geometry().center();
    return h->pos() + QPoint(dx[h->type()], dy[h->type()]);
}

} // namespace

// Drives one overlay on one label. Expected values are worked out from the geometry set in init():
// the surface is 400 x 300 and the target covers x 50 to 149 and y 60 to 89. Changing either
// shifts the press points and the guard rows of the drag table.
class PrintTemplateOverlayTest : public QObject
{
    Q_OBJECT

private:
    // Parent of the target, and the widget whose coordinates the press points and childAt()
    // lookups use.
    std::unique_ptr<QWidget> surface;
    // A child of the surface and freed with it, so it is not to be deleted here.
    QLabel *target = nullptr;
    std::unique_ptr<Selection> selection;
    WidgetSelection *overlay = nullptr;

    // Press at a point of the surface, move to another, release: the events
    // go to whatever widget is under the mouse, as for a person.
    void drag(const QPoint &from, const QPoint &to, Qt::MouseButton button = Qt::LeftButton)
    {
        // All three events name the surface, and the movement is a single step. That is why a drag
        // which is not refused gives exactly one geometry request in dragTable().
        QWidget *w = surface.get();
        QTest::mousePress(w, button, {}, from);
        QTest::mouseMove(w, to);
        QTest::mouseRelease(w, button, {}, to);
    }

private slots:
    void init()
    {
        qRegisterMetaType<QWidget *>();
        surface = std::make_unique<QWidget>();
        surface->resize(400, 300);
        target = new QLabel(QStringLiteral("field"), surface.get());
        target->setGeometry(50, 60, 100, 30);
        selection = std::make_unique<Selection>(surface.get());
        // Attached while the surface is still hidden; handlePositions() checks that the handles
        // appear with it.
        overlay = selection->attach(target);
        surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(surface.get()));
    }
    void cleanup()
    {
        // The selection goes while the surface and its child label still exist. In the other order
        // it would outlive the widgets it was attached to.
        selection.reset();
        surface.reset();
    }

    void handlePositions()
    {
        // Clockwise from the top left, then the move handle. Resize handles are centred on the
        // frame, so half their 6 px is subtracted: 50 - 3 = 47, 50 + 100 / 2 - 3 = 97, 50 + 100 -
        // 3 = 147, and downwards 57, 72 and 87.
        const QList<QPoint> expected = {{47, 57}, {97, 57}, {147, 57}, {147, 72}, {147, 87},
                                        {97, 87}, {47, 87}, {47, 72},  {50, 60}};
        for (int type = 0; type < WidgetHandle::TypeCount; ++type) {
            WidgetHandle *h = overlay->handle(type);
            QVERIFY(h->isVisible());
            QCOMPARE(h->pos(), expected.at(type));
            QCOMPARE(h->size(), type == WidgetHandle::HandleMove ? QSize(100, 30) : QSize(6, 6));
        }
        QCOMPARE(overlay->handle(WidgetHandle::HandleTopLeft)->cursor().shape(),
                 Qt::SizeFDiagCursor);
        QCOMPARE(overlay->handle(WidgetHandle::HandleTopRight)->cursor().shape(),
                 Qt::SizeBDiagCursor);
        QCOMPARE(overlay->handle(WidgetHandle::HandleBottom)->cursor().shape(), Qt::SizeVerCursor);
        QCOMPARE(overlay->handle(WidgetHandle::HandleLeft)->cursor().shape(), Qt::SizeHorCursor);
        QCOMPARE(overlay->handle(WidgetHandle::HandleMove)->cursor().shape(), Qt::SizeAllCursor);
    }

    void dragTable_data()
    {
        QTest::addColumn<QRect>("start");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("type");
        QTest::addColumn<QPoint>("delta"); // mouse movement after the press
        QTest::addColumn<QRect>("expected");
        const QRect start(50, 60, 100, 30);
        const int noMax = QWIDGETSIZE_MAX;
        // 100 - 90 asks for width 10, which is raised to 16; the left edge stays at 50.
        QTest::newRow("right to width 10 stops at 16")
            << start << noMax << 3 << QPoint(-90, 0) << QRect(50, 60, 16, 30);
        // The left handle has a larger minimum than the right one. The right edge stays at 150, so
        // a width of 20 puts the left edge at 130.
        QTest::newRow("left to width 10 stops at 20, right edge kept")
            << start << noMax << 7 << QPoint(90, 0) << QRect(130, 60, 20, 30);
        // Moving also enforces the 20 px minimum. The right edge goes from 66 to 76 with the
        // mouse, and the 4 added pixels grow to the left: 76 - 20 = 56.
        QTest::newRow("move widens a 16 px target to 20")
            << QRect(50, 60, 16, 30) << noMax << 8 << QPoint(10, 5) << QRect(56, 65, 20, 30);
        QTest::newRow("move") << start << noMax << 8 << QPoint(10, 20) << QRect(60, 80, 100, 30);
        QTest::newRow("bottom right")
            << start << noMax << 4 << QPoint(20, 10) << QRect(50, 60, 120, 40);
        // The bottom edge stays at 90: y drops to 50 and the height grows to 40.
        QTest::newRow("top") << start << noMax << 1 << QPoint(0, -10) << QRect(50, 50, 100, 40);
        QTest::newRow("top left") << start << noMax << 0 << QPoint(-10, -10)
                                  << QRect(40, 50, 110, 40);
        // Right edge fixed at 150, so x 60 leaves width 90, while the bottom follows the mouse to
        // height 40.
        QTest::newRow("bottom left")
            << start << noMax << 6 << QPoint(10, 10) << QRect(60, 60, 90, 40);
        QTest::newRow("top right")
            << start << noMax << 2 << QPoint(10, -10) << QRect(50, 50, 110, 40);
        QTest::newRow("bottom") << start << noMax << 5 << QPoint(0, -10) << QRect(50, 60, 100, 20);
        // Maximum width: only the geometry requests check it.
        QTest::newRow("max: top left refused") << start << 100 << 0 << QPoint(-10, -10) << start;
        QTest::newRow("max: left refused") << start << 100 << 7 << QPoint(-10, 0) << start;
        // Width 110 exceeds 100, and the whole step is dropped: the top edge does not move either,
        // although the height has no maximum.
        QTest::newRow("max: top right refused") << start << 100 << 2 << QPoint(10, -10) << start;
        QTest::newRow("max: bottom left refused") << start << 100 << 6 << QPoint(-10, 10) << start;
        // The move would raise width 16 to the 20 px minimum, which is over the maximum of 18, so
        // the target does not even change place.
        QTest::newRow("max: move that would widen past the maximum refused")
            << QRect(50, 60, 16, 30) << 18 << 8 << QPoint(10, 5) << QRect(50, 60, 16, 30);
        QTest::newRow("max: top keeps width, applies")
            << start << 100 << 1 << QPoint(0, -10) << QRect(50, 50, 100, 40);
        // The resize request is not refused; the widget keeps to its own maximum.
        QTest::newRow("max: right applies")
            << start << 100 << 3 << QPoint(10, 0) << QRect(50, 60, 100, 30);
        // The width is held at 100 by the widget, but the height part of the same request still
        // takes effect.
        QTest::newRow("max: bottom right applies")
            << start << 100 << 4 << QPoint(10, 10) << QRect(50, 60, 100, 40);
        // Guards near the parent's edges (12 px = two handle widths); the
        // press points are (151, 75), (151, 91), (48, 75) and (100, 58).
        QTest::newRow("right guarded near left edge")
            << start << noMax << 3 << QPoint(-140, 0) << start;
        // 151 - 139 = 12 is just outside the guard, while the row above ends at 11 and is ignored.
        // The width would be negative here, so the 16 px minimum applies.
        QTest::newRow("right at 12 px applies")
            << start << noMax << 3 << QPoint(-139, 0) << QRect(50, 60, 16, 30);
        // The release point is (161, 11): one coordinate inside the 12 px margin is enough to drop
        // the step, though x is fine.
        QTest::newRow("bottom right guarded near top")
            << start << noMax << 4 << QPoint(10, -80) << start;
        // 48 + 341 = 389, one past 400 - 12 = 388.
        QTest::newRow("left guarded near right edge")
            << start << noMax << 7 << QPoint(341, 0) << start;
        // 58 + 231 = 289, one past 300 - 12 = 288.
        QTest::newRow("top guarded near bottom") << start << noMax << 1 << QPoint(0, 231) << start;
    }
    void dragTable()
    {
        QFETCH(QRect, start);
        QFETCH(int, maxWidth);
        QFETCH(int, type);
        QFETCH(QPoint, delta);
        QFETCH(QRect, expected);
        // The maximum and the geometry are set before the spies exist, so this preparation is not
        // counted. The later comparison of before with start shows that the maximum did not clip
        // the starting rectangle.
        target->setMaximumWidth(maxWidth);
        target->setGeometry(start);
        const QRect before = target->geometry();
        QSignalSpy released(selection.get(), &Selection::sizeChanged);
        QSignalSpy requested(overlay->handle(type), &WidgetHandle::sizeChanged);
        const QPoint from = pressPoint(overlay->handle(type));
        // Proves that the press will land on the handle under test and not on the move handle
        // stacked over the target.
        QCOMPARE(surface->childAt(from), overlay->handle(type));
        drag(from, from + delta);
        QCOMPARE(before, start);
        QCOMPARE(target->geometry(), expected);
        // A release is reported once even when the step was refused and nothing changed.
        QCOMPARE(released.count(), 1);
        // A refused or guarded step asks for nothing; types 3-5 ask without a maximum.
        const QByteArray tag = QTest::currentDataTag();
        // The row names decide the expected count, so a renamed or new row must contain "refused"
        // or "guarded" exactly when no request is due.
        const bool refused = tag.contains("refused") || tag.contains("guarded");
        QCOMPARE(requested.count(), refused ? 0 : 1);
        if (QTest::currentDataTag() == QByteArray("max: right applies"))
            QCOMPARE(requested.at(0), (QVariantList{50, 60, 110, 30}));
        // The handles follow the target.
        const QRect now = target->geometry();
        QCOMPARE(overlay->handle(WidgetHandle::HandleMove)->pos(), now.topLeft());
        QCOMPARE(overlay->handle(WidgetHandle::HandleBottomRight)->pos(),
                 now.topLeft() + QPoint(now.width() - 3, now.height() - 3));
    }

    void releaseReportsPressAndDragRectangles()
    {
        QSignalSpy released(selection.get(), &Selection::sizeChanged);
        // From the right handle, 20 px outwards. The report carries the widget, its rectangle at
        // the press and its rectangle at the release, in that order.
        drag(QPoint(151, 75), QPoint(171, 75));
        QCOMPARE(released.count(), 1);
        QCOMPARE(released.at(0).at(0).value<QWidget *>(), static_cast<QWidget *>(target));
        QCOMPARE(released.at(0).at(1).toRect(), QRect(50, 60, 100, 30));
        QCOMPARE(released.at(0).at(2).toRect(), QRect(50, 60, 120, 30));
    }

    void clickOnMoveHandleReportsEqualRectangles()
    {
        QSignalSpy released(selection.get(), &Selection::sizeChanged);
        // (80, 70) is inside the target and thus on the move handle. A click without movement
        // still reports, and equal rectangles are how a receiver can tell it from a change.
        QTest::mouseClick(surface.get(), Qt::LeftButton, {}, QPoint(80, 70));
        QCOMPARE(released.count(), 1);
        QCOMPARE(released.at(0).at(0).value<QWidget *>(), static_cast<QWidget *>(target));
        QCOMPARE(released.at(0).at(1).toRect(), QRect(50, 60, 100, 30));
        QCOMPARE(released.at(0).at(2).toRect(), released.at(0).at(1).toRect());
        QCOMPARE(target->geometry(), QRect(50, 60, 100, 30));
    }

    void rightButtonDoesNothing()
    {
        QSignalSpy released(selection.get(), &Selection::sizeChanged);
        // The same movement with the left button would widen the target by 49 px.
        drag(QPoint(151, 75), QPoint(200, 75), Qt::RightButton);
        QCOMPARE(target->geometry(), QRect(50, 60, 100, 30));
        QCOMPARE(released.count(), 0);
    }

    // Resize handles paint only on the current overlay, but take drags either way.
    void currentHandlesPaint()
    {
        // The handle covers x 47 to 52 and y 57 to 62. Staying left of x 50 and above y 60 keeps
        // the dashed frame of the move handle out of the sample.
        const QPoint corner(48, 58); // inside the top-left handle, outside the target
        const QColor grey(Qt::lightGray);
        QVERIFY(surface->grab().toImage().pixelColor(corner) != grey);
        selection->markCurrent(target);
        QCOMPARE(surface->grab().toImage().pixelColor(corner), grey);
        selection->markCurrent(nullptr);
        QVERIFY(surface->grab().toImage().pixelColor(corner) != grey);
        // Bottom-right handle of an overlay that is no longer current: 10 px each way gives 110 x
        // 40.
        drag(QPoint(151, 91), QPoint(161, 101));
        QCOMPARE(target->geometry(), QRect(50, 60, 110, 40));
    }

    // Every attached target shows a dashed light-grey frame (5 on, 3 off),
    // current or not.
    void moveHandleDrawsDashedFrame()
    {
        const QImage image = surface->grab().toImage();
        const QColor grey(Qt::lightGray);
        // The first and last pixel rows of the target, where the horizontal edges of the frame are
        // drawn.
        for (int y : {60, 89}) {
            QList<int> runs; // lengths of lit (+) and unlit (-) runs along the edge
            for (int x = 50; x < 150; ++x) {
                // One signed number per run: five lit pixels followed by three unlit ones become
                // 5, -3.
                const int sign = image.pixelColor(x, y) == grey ? 1 : -1;
                if (runs.isEmpty() || (runs.last() > 0) != (sign > 0))
                    runs << sign;
                else
                    runs.last() += sign;
            }
            runs.removeFirst(); // the edge runs may be cut
            runs.removeLast();
            // Without this check a solid or missing line could leave nothing for the loop below to
            // test. 100 px at 8 px a period gives about 25 runs.
            QVERIFY2(runs.size() > 10, qPrintable(QString::number(runs.size())));
            for (int run : runs)
                QVERIFY2(run == 5 || run == -3, qPrintable(QString::number(run)));
        }
        // The left edge is framed too, not filled.
        QVERIFY(image.pixelColor(80, 75) != grey);
    }

    void hiddenHandlesTakeNoPresses()
    {
        QSignalSpy released(selection.get(), &Selection::sizeChanged);
        selection->hideHandles(target);
        QTest::mouseClick(surface.get(), Qt::LeftButton, {}, QPoint(80, 70));
        // With the handles hidden the label itself is found at this point, so the click never
        // reached the overlay.
        QCOMPARE(surface->childAt(QPoint(80, 70)), static_cast<QWidget *>(target));
        QCOMPARE(released.count(), 0);
        selection->showHandles(target);
        QCOMPARE(surface->childAt(QPoint(80, 70)), overlay->handle(WidgetHandle::HandleMove));
        QTest::mouseClick(surface.get(), Qt::LeftButton, {}, QPoint(80, 70));
        QCOMPARE(released.count(), 1);
    }

    void handlesFollowOtherChanges()
    {
        // Changed directly and not by a drag. The right handle must land at 10 + 40 - 3 = 47 and
        // 20 + 25 - 3 = 42.
        target->setGeometry(10, 20, 40, 50);
        QCOMPARE(overlay->handle(WidgetHandle::HandleMove)->pos(), QPoint(10, 20));
        QCOMPARE(overlay->handle(WidgetHandle::HandleRight)->pos(), QPoint(47, 42));
        // Raising puts the target above its siblings, which would bury the handles unless the
        // overlay lifts them again.
        target->raise();
        QCOMPARE(surface->childAt(QPoint(20, 30)), overlay->handle(WidgetHandle::HandleMove));
    }

    void attachTwiceKeepsOneOverlayAndDetachFreesIt()
    {
        QCOMPARE(selection->attach(target), overlay);
        auto *other = new QLabel(surface.get());
        other->setGeometry(200, 200, 50, 20);
        WidgetSelection *second = selection->attach(other);
        QVERIFY(second != overlay);
        // The overlay object survives detaching, with no target and hidden handles, so the pointer
        // may still be used below.
        selection->detachAll();
        QVERIFY(!overlay->target());
        QVERIFY(!overlay->handle(WidgetHandle::HandleMove)->isVisible());
        // A free overlay is reused.
        WidgetSelection *again = selection->attach(other);
        // Two overlays are free now, and the test does not fix which one comes back.
        QVERIFY(again == overlay || again == second);
        target->move(0, 0); // no longer watched: nothing follows
        QCOMPARE(again->handle(WidgetHandle::HandleMove)->pos(), QPoint(200, 200));
    }
};

NQP_TEST_MAIN(PrintTemplateOverlayTest)
#include "tst_printtemplateoverlay.moc"
