/*
 * Paints shipping labels of three sizes into a recording paint device and compares the recorded
 * lines, texts, pictures and ellipses with tables of expected positions, fonts and images. A test
 * takes a filled record, changes the fields its row names, draws the label with record() and
 * searches the resulting item list with the small helpers at the top. Two tests go around the
 * recorder: one compares the composed text blocks as plain strings, the other draws into an image
 * that cannot be painted on. The configuration folder and the fixed clock are shared by the whole
 * run and must be in place before the first label is drawn. Coordinates are layout units, as
 * recorded before the painter's transform.
 */
#include "LabelFixture.h"
#include "TestSupport.h"
#include "support/PaintRecorder.h"

#include "platform/Clock.h"

#include <QPainter>
#include <QTest>

using ns_print::LabelTexts;
using Item = PaintRecorder::Item;

// Lets the label size travel through QVariant, which the Qt Test data tables need for addColumn
// and QFETCH.
Q_DECLARE_METATYPE(ns_print::LabelSize)

namespace {

// Draws one label and returns what reached the paint device, in drawing order. That order matters
// to the callers: frameOf() reads the first items by position, while texts() and textIn() join
// neighbouring ones.
QList<Item> record(LabelSize size, const PrintRecord &r, bool rotate180 = false)
{
    PaintRecorder device;
    // The drawing works on a copy, so the caller's record still holds the values the test set and
    // can be used for further comparisons.
    PrintRecord copy = r;
    bool ok = false;
    switch (size) {
    case LabelSize::L150:
        ok = ns_print::CSecret150Printer::drawLabel(&device, copy, rotate180);
        break;
    case LabelSize::L180:
        ok = ns_print::CSecret180Printer::drawLabel(&device, copy, rotate180);
        break;
    case LabelSize::L210:
        ok = ns_print::CSecret210Printer::drawLabel(&device, copy, rotate180);
        break;
    }
    // A failed paint gives only a warning here, and the items recorded up to then are returned.
    // The comparisons in the caller decide the test.
    if (!ok)
        qWarning("the label did not paint");
    return device.items;
}

// The places where `text` was drawn: a text item, joined with the items
// that follow it on its baseline up to the text's length (the engine gets a
// CJK text and its Latin digits as separate items). Each as its first item.
QList<Item> texts(const QList<Item> &items, const QString &text)
{
    QList<Item> found;
    for (int i = 0; i < items.size(); ++i) {
        // An item can start a match only if the wanted text begins with the whole item. A search
        // for "KX" therefore does not stop at an item that holds the complete waybill number.
        if (items[i].kind != Item::Text || !text.startsWith(items[i].text))
            continue;
        QString joined = items[i].text;
        // The join ends at the wanted length, at the first item of another kind, or at another
        // baseline. If 第1次打印 arrives as 第, 1 and 次打印, the joined text grows from 1 to 2 to 5
        // characters and then stops.
        for (int j = i + 1;
             j < items.size() && joined.size() < text.size() && items[j].kind == Item::Text
             && items[j].point.y() == items[i].point.y();
             ++j)
            joined += items[j].text;
        // Only an exact match counts, so a join that was cut short or ran past the wanted text is
        // dropped. A text drawn at several places gives one entry for each of them.
        if (joined == text)
            found.append(items[i]);
    }
    return found;
}

// What a box shows: the text items drawn one after another from the first
// one inside the box (at its left edge unless centred), joined.
QString textIn(const QList<Item> &items, const QRectF &box, bool centred = false)
{
    // The point of a text item is its baseline start, so the upper edge is exclusive and the lower
    // edge has some slack. Four units below the box still count as inside, or 40 for a centred
    // text.
    auto inside = [&](const Item &item) {
        return item.kind == Item::Text && item.point.x() >= box.left() - 0.5
               && item.point.x() <= box.right() && item.point.y() > box.top()
               && item.point.y() <= box.bottom() + (centred ? 40 : 4);
    };
    // First skips to the item that opens the box: one that starts within 1 unit of the left edge,
    // or any item inside it if centred. Without such an item the result is an empty string.
    QString joined;
    int i = 0;
    while (i < items.size()
           && !(inside(items[i]) && (centred || qAbs(items[i].point.x() - box.left()) < 1)))
        ++i;
    // Joining ends at the first item outside the box. A neighbour's text drawn directly afterwards
    // and starting inside the box is joined as well, so the result can be longer than the box's
    // own text.
    for (; i < items.size() && inside(items[i]); ++i)
        joined += items[i].text;
    return joined;
}

bool hasPicture(const QList<Item> &items, const QRectF &target)
{
    for (const Item &item : items) {
        if (item.kind == Item::Picture && qAbs(item.rect.x() - target.x()) < 0.01
            && qAbs(item.rect.y() - target.y()) < 0.01
            && qAbs(item.rect.width() - target.width()) < 0.01
            && qAbs(item.rect.height() - target.height()) < 0.01)
            return true;
    }
    return false;
}

// The picture drawn into the target; a null image when none.
QImage pictureAt(const QList<Item> &items, const QRectF &target)
{
    // The first picture with the same corner and width wins; its height is not compared. The
    // conversion to one pixel format is needed because QImage's comparison treats images of
    // different formats as unequal.
    for (const Item &item : items) {
        if (item.kind == Item::Picture
            && QLineF(item.rect.topLeft(), target.topLeft()).length() < 0.01
            && qAbs(item.rect.width() - target.width()) < 0.01)
            return item.picture.convertToFormat(QImage::Format_ARGB32);
    }
    return QImage();
}

// A resource picture as the layout draws it: at a quarter of its size, or whole.
QImage resourcePicture(const QString &path, bool quarter)
{
    // An empty path stands for "nothing drawn here". It gives the same null image that pictureAt()
    // returns when it finds no picture, so both cases go through one QCOMPARE.
    if (path.isEmpty())
        return QImage();
    QPixmap picture(path);
    // The scaling has to follow the layout's own steps, because the images are compared pixel by
    // pixel. The division drops the remainder, so a side of 101 pixels becomes 25, and the fast
    // mode picks source pixels instead of blending them.
    if (quarter)
        picture = picture.scaled(picture.width() / 4, picture.height() / 4, Qt::KeepAspectRatio,
                                 Qt::FastTransformation);
    return picture.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts by adding the comparison's result, 1 for a match and 0 otherwise.
int count(const QList<Item> &items, Item::Kind kind)
{
    int n = 0;
    for (const Item &item : items)
        n += item.kind == kind;
    return n;
}

// Every frame item: the lines and the one rectangle outline drawn first.
QList<QLineF> frameOf(const QList<Item> &items, int n)
{
    // Reads the first n items by position without searching for lines. Any other kind of item
    // among them leaves a null line at its index, and a shorter recording gives a shorter list, so
    // both show up as a difference from the expected frame.
    QList<QLineF> frame;
    for (int i = 0; i < n && i < items.size(); ++i) {
        const Item &item = items[i];
        if (item.kind == Item::Line)
            frame.append(item.line);
        else if (item.kind == Item::Rect)
            frame.append(QLineF(item.rect.topLeft(), item.rect.bottomRight()));
        else
            frame.append(QLineF());
    }
    return frame;
}

// Returns the same moment on each call, which makes the printed time a constant that the tables
// can spell out: 打印时间2026年12月12日 09:05.
class FixedClock : public Clock
{
protected:
    QDateTime currentDateTime() const override
    {
        return QDateTime(QDate(2026, 12, 12), QTime(9, 5));
    }
};

} // namespace

// The slots come in pairs: Qt Test calls the one ending in _data to fill a table and then runs its
// partner once for each row. Rows do not depend on one another, since each builds its own record
// from fullRecord().
class TestLabelLayouts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void frame_data();
    void frame();
    void elements_data();
    void elements();
    void pictures_data();
    void pictures();
    void logos_data();
    void logos();
    void pieceCount_data();
    void pieceCount();
    void productPicture_data();
    void productPicture();
    void composedTexts_data();
    void composedTexts();
    void textBoxes_data();
    void textBoxes();
    void signBackSuppressions_data();
    void signBackSuppressions();
    void customFields_data();
    void customFields();
    void iconRow_data();
    void iconRow();
    void painterThatCannotBegin_data();
    void painterThatCannotBegin();
    void halfTurn_data();
    void halfTurn();

private:
    // A member and not a local of one test, because initTestCase() writes the configuration into
    // it once for the whole run.
    TestAppDir m_app;
    // Installed by address, so it has to outlive its use; cleanupTestCase() takes the pointer back
    // before this object is destroyed.
    FixedClock m_clock;
};

// An empty result from writeTestConfig() means that the configuration was not written. The check
// then ends this function, and Qt Test runs none of the tests.
void TestLabelLayouts::initTestCase()
{
    QVERIFY(!writeTestConfig(m_app.path()).isEmpty());
    Clock::install(&m_clock);
}

void TestLabelLayouts::cleanupTestCase()
{
    Clock::install(nullptr);
}

// The expected frames are listed in drawing order, since frame() compares them index by index.
// Swapping two entries here fails the test even if the label looks the same.
void TestLabelLayouts::frame_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<QList<QLineF>>("lines"); // a rectangle as its diagonal
    // These 11 entries are common to the 150 and the 210 label. The last one, from 7,342 to
    // 371,566, is the rectangle outline; the ten before it are lines.
    const QList<QLineF> main150 = {{7, 136, 372, 136},   {7, 239, 372, 239},   {7, 262, 133, 262},
                                   {292, 304, 372, 304}, {7, 338, 372, 338},   {7, 136, 7, 338},
                                   {133, 239, 133, 338}, {254, 239, 254, 338}, {292, 239, 292, 338},
                                   {372, 136, 372, 338}, {7, 342, 371, 566}};
    // Adds 4 lines to the common 11, so the 150 frame has 15 entries. The 180 frame has 15 as
    // well, but with its own heights throughout.
    QTest::newRow("150") << LabelSize::L150
                         << (main150
                             + QList<QLineF>{{7, 383, 372, 383},
                                             {190, 437, 372, 437},
                                             {7, 486, 372, 486},
                                             {190, 383, 190, 566}});
    QTest::newRow("180") << LabelSize::L180
                         << QList<QLineF>{
                                {7, 148, 372, 148},   {7, 285, 372, 285},   {7, 315, 133, 315},
                                {292, 364, 372, 364}, {7, 406, 372, 406},   {7, 148, 7, 406},
                                {133, 285, 133, 406}, {254, 285, 254, 406}, {292, 285, 292, 406},
                                {372, 148, 372, 406}, {7, 418, 371, 676},   {7, 484, 372, 484},
                                {190, 535, 372, 535}, {7, 589, 372, 589},   {190, 484, 190, 676}};
    // Adds 19 lines to the common 11, which makes 30. The first four repeat the lower block of the
    // 150 label with its top at 387 instead of 383; those from y 570 downwards form the third
    // part.
    QTest::newRow("210") << LabelSize::L210
                         << (main150
                             + QList<QLineF>{{7, 387, 372, 387},
                                             {190, 437, 372, 437},
                                             {7, 486, 372, 486},
                                             {190, 387, 190, 566},
                                             {7, 570, 372, 570},
                                             {319, 581, 372, 581},
                                             {319, 600, 372, 600},
                                             {7, 634, 372, 634},
                                             {7, 668, 372, 668},
                                             {7, 703, 372, 703},
                                             {7, 752, 125, 752},
                                             {7, 771, 372, 771},
                                             {7, 790, 372, 790},
                                             {7, 570, 7, 790},
                                             {125, 703, 125, 771},
                                             {319, 581, 319, 634},
                                             {372, 570, 372, 790},
                                             {76, 771, 76, 790},
                                             {159, 771, 159, 790}});
}

void TestLabelLayouts::frame()
{
    QFETCH(LabelSize, size);
    QFETCH(QList<QLineF>, lines);
    const QList<Item> items = record(size, fullRecord());
    // Since the frame is taken from the front of the item list, this also requires the label to
    // draw its frame before any text or picture.
    QCOMPARE(frameOf(items, lines.size()), lines);
    // The index is in range here: the comparison above passes only if at least as many items as
    // expected lines were recorded. The flat cap makes a line end exactly at its end point; a
    // square one would add half the pen width, 1 unit, at both ends.
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(items[i].pen.widthF(), 2.0);
        QCOMPARE(items[i].pen.capStyle(), Qt::FlatCap);
        QCOMPARE(items[i].pen.color(), QColor(Qt::black));
    }
}

// Each entry of the local table becomes three rows, one for each label size: 7 entries give 21
// rows. Two more follow for texts that only the 210 label draws.
void TestLabelLayouts::elements_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("bold");

    const QString number = QStringLiteral("KX 123 456 789 0123");
    // One text with what differs between the sizes. The position is given for each of them, while
    // the weight is split in two: bold150 for the 150 label and boldLong for the 180 and 210
    // labels. An empty family means that the font depends on the size too.
    struct Row
    {
        const char *name;
        QString text;
        QPointF at150, at180, at210;
        QString family;
        int size;
        bool bold150, boldLong;
    };
    const QString song = QStringLiteral("宋体");
    const Row rows[] = {
        {"serial", QStringLiteral("1-1"), {38, 38}, {38, 45}, {38, 38}, song, 6, true, true},
        {"brand", QStringLiteral("KX"), {64, 38}, {64, 45}, {64, 38}, song, 6, true, true},
        {"print count",
         QStringLiteral("第1次打印"),
         {87, 38},
         {87, 45},
         {87, 38},
         song,
         6,
         true,
         true},
        {"print time",
         QStringLiteral("打印时间2026年12月12日 09:05"),
         {155, 38},
         {155, 45},
         {155, 38},
         song,
         6,
         true,
         true},
        {"number caption",
         QStringLiteral("单号"),
         {83, 114},
         {83, 125},
         {83, 114},
         QString(),
         9,
         false,
         true},
        {"waybill number", number, {125, 114}, {125, 125}, {125, 114}, QString(), 9, false, true},
        {"route label",
         QStringLiteral("010WB-A07"),
         {15, 171},
         {15, 193},
         {15, 171},
         song,
         33,
         true,
         true},
    };
    for (const Row &row : rows) {
        for (LabelSize size : {LabelSize::L150, LabelSize::L180, LabelSize::L210}) {
            const QPointF at = size == LabelSize::L150   ? row.at150
                               : size == LabelSize::L180 ? row.at180
                                                         : row.at210;
            const bool bold = size == LabelSize::L150 ? row.bold150 : row.boldLong;
            QString family = row.family;
            // Only the number caption and the waybill number leave the family empty. They are set
            // in 黑体 without bold on the 150 label, and in bold 宋体 on the two longer ones.
            if (family.isEmpty())
                family = size == LabelSize::L150 ? QStringLiteral("黑体") : song;
            QTest::addRow("%s %s", qPrintable(labelName(size)), row.name)
                << size << row.text << at << family << row.size << bold;
        }
    }
    // The 210 label repeats caption and number in its third part at y 627, besides the pair at y
    // 114. texts() therefore finds more than one place for them on this size.
    QTest::newRow("210 third caption")
        << LabelSize::L210 << QStringLiteral("单号") << QPointF(133, 627) << song << 9 << true;
    QTest::newRow("210 third number")
        << LabelSize::L210 << number << QPointF(182, 627) << song << 9 << true;
}

void TestLabelLayouts::elements()
{
    QFETCH(LabelSize, size);
    QFETCH(QString, text);
    QFETCH(QPointF, at);
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QFETCH(bool, bold);
    const QList<Item> found = texts(record(size, fullRecord()), text);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    bool placed = false;
    // A text may stand at several places, so occurrences elsewhere are passed over and only the
    // one at the expected point has its font checked. The flag catches the case where the text was
    // drawn, but never at that point.
    for (const Item &item : found) {
        if (item.point != at)
            continue;
        placed = true;
        QCOMPARE(item.font.family(), family);
        QCOMPARE(item.font.pointSize(), pointSize);
        QCOMPARE(item.font.bold(), bold);
    }
    // The message names the place of the first occurrence, which tells a moved text from a missing
    // one; the latter already failed above.
    QVERIFY2(placed, qPrintable(QStringLiteral("%1 at %2,%3")
                                    .arg(text)
                                    .arg(found.first().point.x())
                                    .arg(found.first().point.y())));
}

// Rows marked false name targets that must stay empty. They tie an element to its size or to a
// field of the record, which a list of drawn pictures alone would not do.
void TestLabelLayouts::pictures_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<bool>("drawn");
    // The pictures of the full record: logo pair (kind 1), product T6,
    // receiver, A/B flag, sender; the 180 stub pair; the 210 third part.
    const QList<QRectF> common = {{304, 3, 60, 26}, {304, 30, 60, 26}};
    // The row name carries the y value to keep the two pictures apart: "logo 3" for the upper one
    // and "logo 30" for the lower.
    for (const QRectF &r : common) {
        for (LabelSize size : {LabelSize::L150, LabelSize::L180, LabelSize::L210})
            QTest::addRow("%s logo %g", qPrintable(labelName(size)), r.y()) << size << r << true;
    }
    QTest::newRow("150 product") << LabelSize::L150 << QRectF(296, 57, 76, 76) << true;
    QTest::newRow("180 product") << LabelSize::L180 << QRectF(281, 68, 76, 76) << true;
    QTest::newRow("210 product") << LabelSize::L210 << QRectF(288, 57, 76, 76) << true;
    QTest::newRow("150 receiver") << LabelSize::L150 << QRectF(11, 190, 26, 26) << true;
    QTest::newRow("180 receiver") << LabelSize::L180 << QRectF(11, 220, 26, 26) << true;
    QTest::newRow("150 A/B") << LabelSize::L150 << QRectF(296, 243, 72, 57) << true;
    QTest::newRow("180 A/B") << LabelSize::L180 << QRectF(296, 288, 72, 57) << true;
    QTest::newRow("150 sender") << LabelSize::L150 << QRectF(11, 349, 26, 26) << true;
    QTest::newRow("180 sender") << LabelSize::L180 << QRectF(76, 438, 26, 26) << true;
    QTest::newRow("180 stub logo") << LabelSize::L180 << QRectF(11, 421, 68, 30) << true;
    QTest::newRow("180 stub phone") << LabelSize::L180 << QRectF(11, 448, 68, 30) << true;
    // The same target as the 180 stub logo, expected empty on the 150 label, which has no stub.
    QTest::newRow("150 no stub logo") << LabelSize::L150 << QRectF(11, 421, 68, 30) << false;
    // The 150 and 180 labels draw the watermark as one picture 114 wide, at the same place on
    // both. The 210 label builds it from single characters instead.
    QTest::newRow("150 watermark") << LabelSize::L150 << QRectF(136.8, 182.4, 114, 57) << true;
    QTest::newRow("180 watermark") << LabelSize::L180 << QRectF(136.8, 182.4, 114, 57) << true;
    // One image per character, 34 wide: the painter clips the 34.2-unit
    // source to the image and the target with it.
    QTest::newRow("210 watermark A") << LabelSize::L210 << QRectF(76, 182.4, 34, 57) << true;
    // The characters stand 41.8 units apart: 76, then 117.8, then 159.6.
    QTest::newRow("210 watermark 0") << LabelSize::L210 << QRectF(117.8, 182.4, 34, 57) << true;
    QTest::newRow("210 watermark 7") << LabelSize::L210 << QRectF(159.6, 182.4, 34, 57) << true;
    QTest::newRow("210 third sender") << LabelSize::L210 << QRectF(19, 638, 26, 26) << true;
    QTest::newRow("210 third receiver") << LabelSize::L210 << QRectF(19, 672, 26, 26) << true;
    QTest::newRow("210 third logo") << LabelSize::L210 << QRectF(22, 573, 68, 30) << true;
    QTest::newRow("210 third phone") << LabelSize::L210 << QRectF(22, 600, 68, 30) << true;
    // The full record asks for no COD mark. pieceCount() sets isCod and expects a picture in this
    // same target.
    QTest::newRow("150 no COD") << LabelSize::L150 << QRectF(304, 190, 64, 30) << false;
    QTest::newRow("150 no POD") << LabelSize::L150 << QRectF(285, 494, 68, 68) << false;
}

void TestLabelLayouts::pictures()
{
    QFETCH(LabelSize, size);
    QFETCH(QRectF, target);
    QFETCH(bool, drawn);
    QCOMPARE(hasPicture(record(size, fullRecord()), target), drawn);
}

// Lists which pictures each logo kind selects; an empty path means that none may be drawn. Kind 2
// takes both TW pictures, kind 3 mixes the TW logo with the ordinary phone, kind 4 has a logo
// only, and kinds 0 and 7 leave the header empty.
void TestLabelLayouts::logos_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logo"); // header pair, a quarter of their size
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QRectF>("stubLogo"); // 180 stub, 210 third part: target
    QTest::addColumn<QString>("stubLogoPath");
    QTest::addColumn<QString>("stubPhonePath");
    QTest::addColumn<bool>("stubQuarter");
    const QString logo = QStringLiteral(":/images/main/paint_logo.png");
    const QString phone = QStringLiteral(":/images/main/paint_phone.png");
    const QString logoTw = QStringLiteral(":/images/main/paint_logo_TW.png");
    const QString phoneTw = QStringLiteral(":/images/main/paint_phone_TW.png");
    // The 150 label has no second logo pair. The null rectangle tells logos() to stop after the
    // header.
    const QRectF none;
    QTest::newRow("150 kind 0") << LabelSize::L150 << "0" << QString() << QString() << none
                                << QString() << QString() << false;
    QTest::newRow("150 kind 1") << LabelSize::L150 << "1" << logo << phone << none << QString()
                                << QString() << false;
    QTest::newRow("150 kind 2") << LabelSize::L150 << "2" << logoTw << phoneTw << none << QString()
                                << QString() << false;
    QTest::newRow("150 kind 3") << LabelSize::L150 << "3" << logoTw << phone << none << QString()
                                << QString() << false;
    QTest::newRow("150 kind 4") << LabelSize::L150 << "4" << logoTw << QString() << none
                                << QString() << QString() << false;
    QTest::newRow("150 kind 7") << LabelSize::L150 << "7" << QString() << QString() << none
                                << QString() << QString() << false;
    // The stub pair does not follow the record's kind: with kind 0, which empties the header, and
    // with kind 2, which takes the TW pictures there, the stub shows the ordinary pair.
    QTest::newRow("180 kind 0: stub pair all the same")
        << LabelSize::L180 << "0" << QString() << QString() << QRectF(11, 421, 68, 30) << logo
        << phone << true;
    QTest::newRow("180 kind 2: stub pair all the same")
        << LabelSize::L180 << "2" << logoTw << phoneTw << QRectF(11, 421, 68, 30) << logo << phone
        << true;
    // Without a header pair to repeat, the third part falls back to the ordinary pictures and
    // draws them at full resolution. The target rectangle stays the same; only the source image is
    // not reduced to a quarter.
    QTest::newRow("210 kind 0: default pair whole")
        << LabelSize::L210 << "0" << QString() << QString() << QRectF(22, 573, 68, 30) << logo
        << phone << false;
    QTest::newRow("210 empty kind: default pair whole")
        << LabelSize::L210 << "" << QString() << QString() << QRectF(22, 573, 68, 30) << logo
        << phone << false;
    // With a header logo present, the third part repeats the header's choice, including the
    // missing phone, and uses the reduced picture.
    QTest::newRow("210 kind 4: the header's logo, no phone")
        << LabelSize::L210 << "4" << logoTw << QString() << QRectF(22, 573, 68, 30) << logoTw
        << QString() << true;
}

void TestLabelLayouts::logos()
{
    QFETCH(LabelSize, size);
    QFETCH(QString, kind);
    QFETCH(QString, logo);
    QFETCH(QString, phone);
    QFETCH(QRectF, stubLogo);
    QFETCH(QString, stubLogoPath);
    QFETCH(QString, stubPhonePath);
    QFETCH(bool, stubQuarter);
    PrintRecord r = fullRecord();
    r.logoKind = kind;
    const QList<Item> items = record(size, r);
    // Compares the pixels and not just the presence, so a wrong logo in the right place fails. For
    // an empty path both sides are null images.
    QCOMPARE(pictureAt(items, QRectF(304, 3, 60, 26)), resourcePicture(logo, true));
    QCOMPARE(pictureAt(items, QRectF(304, 30, 60, 26)), resourcePicture(phone, true));
    if (stubLogo.isNull())
        return;
    QCOMPARE(pictureAt(items, stubLogo), resourcePicture(stubLogoPath, stubQuarter));
    // The phone stands 27 units below the logo on both sizes: 421 becomes 448 on the 180 label,
    // and 573 becomes 600 on the 210 label.
    QCOMPARE(pictureAt(items, stubLogo.translated(0, size == LabelSize::L180 ? 27 : 27)),
             resourcePicture(stubPhonePath, stubQuarter));
}

// Covers how the index of a piece turns into the printed "n/total" and where the waybill number
// then starts. numberX is the x of the number's first occurrence.
void TestLabelLayouts::pieceCount_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<bool>("signBackOrder");
    QTest::addColumn<int>("pieceIndex");
    QTest::addColumn<int>("waybillCount");
    QTest::addColumn<QString>("pieces"); // empty: none shown
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<double>("numberX");
    // A shipment of one piece shows no count at all, not "1/1".
    QTest::newRow("150 one piece")
        << LabelSize::L150 << false << 0 << 1 << QString() << QPointF() << 125.0;
    QTest::newRow("150 main of three")
        << LabelSize::L150 << false << 0 << 3 << "1/3" << QPointF(11, 114) << 125.0;
    // In an ordinary order the index counts from 0, so index 2 of 3 is printed as 3/3.
    QTest::newRow("150 child of three")
        << LabelSize::L150 << false << 2 << 3 << "3/3" << QPointF(11, 114) << 125.0;
    // In a sign-back order index 0 is the sign-back piece itself, so the goods start at index 1
    // and the index is printed as it is: 1 of 3 gives 1/3, not 2/3.
    QTest::newRow("150 sign-back main")
        << LabelSize::L150 << true << 1 << 3 << "1/3" << QPointF(11, 114) << 125.0;
    // The sign-back piece has no count, and its number starts at 144 instead of 125.
    QTest::newRow("150 sign-back piece")
        << LabelSize::L150 << true << 0 << 3 << QString() << QPointF() << 144.0;
    QTest::newRow("180 main of three")
        << LabelSize::L180 << false << 0 << 3 << "1/3" << QPointF(11, 125) << 125.0;
    QTest::newRow("180 sign-back piece")
        << LabelSize::L180 << true << 0 << 3 << QString() << QPointF() << 144.0;
    // On the 210 label the count has its baseline at 125, as on the 180, although the waybill
    // number beside it stands at 114, as on the 150.
    QTest::newRow("210 main of three")
        << LabelSize::L210 << false << 0 << 3 << "1/3" << QPointF(11, 125) << 125.0;
}

void TestLabelLayouts::pieceCount()
{
    QFETCH(LabelSize, size);
    QFETCH(bool, signBackOrder);
    QFETCH(int, pieceIndex);
    QFETCH(int, waybillCount);
    QFETCH(QString, pieces);
    QFETCH(QPointF, at);
    QFETCH(double, numberX);
    PrintRecord r = fullRecord();
    r.isSignBackOrder = signBackOrder;
    r.pieceIndex = pieceIndex;
    r.waybillCount = waybillCount;
    // Set in each row, so the last check can tell a mark left out for the sign-back piece from one
    // that was not asked for.
    r.isCod = true;
    const QList<Item> items = record(size, r);
    // The piece count is the text set in Arial, so the font serves to recognise it. An empty list
    // proves that no count was drawn, whatever it might have said.
    const QList<Item> arial = [&] {
        QList<Item> found;
        for (const Item &item : items)
            if (item.kind == Item::Text && item.font.family() == QLatin1String("Arial"))
                found.append(item);
        return found;
    }();
    if (pieces.isEmpty()) {
        QVERIFY(arial.isEmpty());
    } else {
        QCOMPARE(texts(items, pieces).size(), 1);
        QCOMPARE(texts(items, pieces).first().point, at);
        QCOMPARE(texts(items, pieces).first().font.pointSize(), 10);
    }
    const QList<Item> number = texts(items, r.waybillNo);
    QVERIFY(!number.isEmpty());
    // The first occurrence is the one in the main part; on the 210 label a second number follows
    // in the third part.
    QCOMPARE(number.first().point.x(), numberX);
    // The COD mark leaves out the sign-back piece.
    const QRectF cod =
        size == LabelSize::L180 ? QRectF(304, 201, 64, 30) : QRectF(304, 190, 64, 30);
    QCOMPARE(hasPicture(items, cod), !(signBackOrder && pieceIndex == 0));
}

// Product codes map to pictures, and T15 shares the one of T4. An unknown code such as T99 must
// leave the place empty and not fall back to another picture.
void TestLabelLayouts::productPicture_data()
{
    QTest::addColumn<QString>("proCode");
    QTest::addColumn<QString>("picture");
    QTest::newRow("T6") << "T6"
                        << ":/images/print/print_T6.png";
    QTest::newRow("T4") << "T4"
                        << ":/images/print/print_T4.png";
    QTest::newRow("T15 as T4") << "T15"
                               << ":/images/print/print_T4.png";
    QTest::newRow("no picture") << "T99" << QString();
}

void TestLabelLayouts::productPicture()
{
    QFETCH(QString, proCode);
    QFETCH(QString, picture);
    PrintRecord r = fullRecord();
    r.proCode = proCode;
    // Product pictures are handed to the painter at their full size, unlike the header logos, so
    // the expected picture is not reduced.
    QCOMPARE(pictureAt(record(LabelSize::L150, r), QRectF(296, 57, 76, 76)),
             resourcePicture(picture, false));
}

// The expected strings are exact down to blanks, semicolons and the width of the colons, because
// those differ between the sizes. The double blank after 资源调节费; belongs to the text and must not
// be tidied up.
void TestLabelLayouts::composedTexts_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<QString>("goods");
    QTest::addColumn<QString>("fees");
    QTest::addColumn<QString>("charges");
    QTest::addColumn<QString>("notes");

    // Besides usable values the map holds two that must produce no text: a fragile fee of "0" and
    // an overweight fee of "abc". Some fields only switch a fixed text on: peakControl "3" appears
    // as 资源调节费 without an amount, and doubleDelivery "2" as 双人派送.
    const QVariantMap fees{{"insureFee", "3"},
                           {"codFeeCaption", "代收服务费："},
                           {"codServiceFee", "2"},
                           {"packingFee", "5"},
                           {"fragileFee", "0"},
                           {"overweightFee", "abc"},
                           {"timedDelivery", "12-13 10:00"},
                           {"doubleDelivery", "2"},
                           {"peakControl", "3"},
                           {"policyDeliveryFee", "8"},
                           {"selfPickupMark", "自取"},
                           {"pwdSign", true},
                           {"freshServiceFee", "4"},
                           {"remark", "轻放"},
                           {"returnNoCaption", "签回单号:"},
                           {"returnTrackingNo", "KX9"},
                           {"signBackRequirement", "签名"},
                           {"isTopayPreferential", true},
                           {"topayDiscountPrice", "1.5"}};
    // The 150 label separates its parts with semicolons and calls the packing fee 包装服务费. The two
    // longer labels write 包装费用, use mostly blanks in the charges, and move the policy delivery fee
    // to the end.
    QTest::newRow("150 ordinary")
        << LabelSize::L150 << fees << QStringLiteral("文件")
        << QStringLiteral(
               "保价服务费：3元; 代收服务费：2元; 包装服务费：5元; 定时派送日期：12-13 10:00; "
               "双人派送; 资源调节费;  保单配送服务费:8元;自取; 签收确认; 保鲜服务费：4元; ")
        << QStringLiteral("运费:12.5元; 费用合计:12.5元; 实际重量:1.5kg; 计费重量:2kg; "
                          "月结账号:7551234567;  到付现结优惠:1.5元")
        << QStringLiteral("备注:轻放; \n业务类型:标准快递; 包裹件数:1; 签回单号:KX9; "
                          "订单号：ORD2026121200; 签名; ");
    // Only the order type changes; the fee fields stay filled. The goods then read 签单返回, the fees
    // vanish, the charges lose the chargeable weight and the monthly account, and the notes lose
    // the piece count and the return number.
    QVariantMap signBack = fees;
    signBack.insert("isSignBackOrder", true);
    QTest::newRow("150 sign-back piece")
        << LabelSize::L150 << signBack << QStringLiteral("签单返回") << QString()
        << QStringLiteral("运费:12.5元; 费用合计:12.5元; 实际重量:1.5kg;  到付现结优惠:1.5元")
        << QStringLiteral("备注:轻放; \n订单号：ORD2026121200; 业务类型:标准快递; 签名; ");
    // The caption 签回单号 marks the return label. Against the row before, only the discount 到付现结优惠
    // drops out of the charges.
    QVariantMap caption = signBack;
    caption.insert("numberCaption", "签回单号");
    QTest::newRow("150 return label: no discount")
        << LabelSize::L150 << caption << QStringLiteral("签单返回") << QString()
        << QStringLiteral("运费:12.5元; 费用合计:12.5元; 实际重量:1.5kg; ")
        << QStringLiteral("备注:轻放; \n订单号：ORD2026121200; 业务类型:标准快递; 签名; ");
    QTest::newRow("180 ordinary")
        << LabelSize::L180 << fees << QStringLiteral("文件")
        << QStringLiteral(
               "保价服务费：3元; 代收服务费：2元; 包装费用：5元; 定时派送日期：12-13 10:00; "
               "双人派送; 资源调节费;  自取 签收确认 保鲜服务费：4元 保单配送服务费:8元;")
        << QStringLiteral("运费:12.5元 费用合计:12.5元 实际重量:1.5kg 计费重量:2kg "
                          "月结账号:7551234567 到付现结优惠:1.5元")
        << QStringLiteral("备注:轻放\n 业务类型:标准快递 包裹件数:1签回单号:KX9;  "
                          "订单号：ORD2026121200签名");
    // The 180 label differs here from the other two sizes: the policy delivery fee stays while the
    // remaining fees are dropped, so the text begins with the blank that separates it from the
    // empty part before it.
    QTest::newRow("180 sign-back piece keeps the policy fee")
        << LabelSize::L180 << signBack << QStringLiteral("签单返回")
        << QStringLiteral(" 保单配送服务费:8元;")
        << QStringLiteral("运费:12.5元 费用合计:12.5元 实际重量:1.5kg 到付现结优惠:1.5元")
        << QStringLiteral(" 备注:轻放\n 订单号：ORD2026121200 业务类型:标准快递签名");
    // Same fees and charges as on the 180 label, but in the notes the return number comes before
    // the piece count instead of after it.
    QTest::newRow("210 ordinary")
        << LabelSize::L210 << fees << QStringLiteral("文件")
        << QStringLiteral(
               "保价服务费：3元; 代收服务费：2元; 包装费用：5元; 定时派送日期：12-13 10:00; "
               "双人派送; 资源调节费;  自取 签收确认 保鲜服务费：4元 保单配送服务费:8元;")
        << QStringLiteral("运费:12.5元 费用合计:12.5元 实际重量:1.5kg 计费重量:2kg "
                          "月结账号:7551234567 到付现结优惠:1.5元")
        << QStringLiteral("备注:轻放\n 业务类型:标准快递签回单号:KX9;  包裹件数:1 "
                          "订单号：ORD2026121200签名");
    QTest::newRow("210 sign-back piece")
        << LabelSize::L210 << signBack << QStringLiteral("签单返回") << QString()
        << QStringLiteral("运费:12.5元 费用合计:12.5元 实际重量:1.5kg 到付现结优惠:1.5元")
        << QStringLiteral(" 备注:轻放\n 业务类型:标准快递 订单号：ORD2026121200签名");
    // Empty fields take their captions with them: without an order number and a chargeable weight
    // neither 订单号 nor 计费重量 appears.
    QTest::newRow("150 plain")
        << LabelSize::L150 << QVariantMap{{"orderId", ""}, {"chargeableWeight", ""}}
        << QStringLiteral("文件") << QString()
        << QStringLiteral("运费:12.5元; 费用合计:12.5元; 实际重量:1.5kg; 月结账号:7551234567; ")
        << QStringLiteral("业务类型:标准快递; 包裹件数:1; ");
    // An imported order without a weight: no weight caption without its value.
    const QVariantMap noWeight{{"orderId", ""}, {"chargeableWeight", ""}, {"actualWeight", ""}};
    QTest::newRow("150 without weight")
        << LabelSize::L150 << noWeight << QStringLiteral("文件") << QString()
        << QStringLiteral("运费:12.5元; 费用合计:12.5元; 月结账号:7551234567; ")
        << QStringLiteral("业务类型:标准快递; 包裹件数:1; ");
    QTest::newRow("180 without weight")
        << LabelSize::L180 << noWeight << QStringLiteral("文件") << QString()
        << QStringLiteral("运费:12.5元 费用合计:12.5元 月结账号:7551234567")
        << QStringLiteral(" 业务类型:标准快递 包裹件数:1");
}

namespace {

// Applies a row's changes to its own copy of the record. A table can hold only plain name and
// value pairs, so this chain connects each name with its field; a new field in a table needs a
// branch here first.
PrintRecord changed(PrintRecord r, const QVariantMap &changes)
{
    // The map is walked in key order, not in the order written in the row. That makes no
    // difference, as each key sets a single field of its own.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const QString key = it.key();
        // Text and truth value are read up front for whichever branch needs them; number fields
        // read the value again as an integer. A field such as kejPlusServer is text, so its row
        // has to give the string "true" and not a bool.
        const QString s = it.value().toString();
        const bool b = it.value().toBool();
        if (key == "insureFee")
            r.insureFee = s;
        else if (key == "codFeeCaption")
            r.codFeeCaption = s;
        else if (key == "codServiceFee")
            r.codServiceFee = s;
        else if (key == "packingFee")
            r.packingFee = s;
        else if (key == "fragileFee")
            r.fragileFee = s;
        else if (key == "overweightFee")
            r.overweightFee = s;
        else if (key == "timedDelivery")
            r.timedDelivery = s;
        else if (key == "doubleDelivery")
            r.doubleDelivery = s;
        else if (key == "peakControl")
            r.peakControl = s;
        else if (key == "policyDeliveryFee")
            r.policyDeliveryFee = s;
        else if (key == "selfPickupMark")
            r.selfPickupMark = s;
        else if (key == "pwdSign")
            r.pwdSign = b;
        else if (key == "freshServiceFee")
            r.freshServiceFee = s;
        else if (key == "remark")
            r.remark = s;
        else if (key == "returnNoCaption")
            r.returnNoCaption = s;
        else if (key == "returnTrackingNo")
            r.returnTrackingNo = s;
        else if (key == "signBackRequirement")
            r.signBackRequirement = s;
        else if (key == "isTopayPreferential")
            r.isTopayPreferential = b;
        else if (key == "topayDiscountPrice")
            r.topayDiscountPrice = s;
        else if (key == "isSignBackOrder")
            r.isSignBackOrder = b;
        else if (key == "numberCaption")
            r.numberCaption = s;
        else if (key == "orderId")
            r.orderId = s;
        else if (key == "actualWeight")
            r.actualWeight = s;
        else if (key == "chargeableWeight")
            r.chargeableWeight = s;
        else if (key == "pieceIndex")
            r.pieceIndex = it.value().toInt();
        else if (key == "waybillCount")
            r.waybillCount = it.value().toInt();
        else if (key == "isCod")
            r.isCod = b;
        else if (key == "warmZoneName")
            r.warmZoneName = s;
        else if (key == "kejPlusServer")
            r.kejPlusServer = s;
        else if (key == "kejServer")
            r.kejServer = s;
        else if (key == "printIcon")
            r.printIcon = s;
        else if (key == "xbFlag")
            r.xbFlag = s;
        else if (key == "expressType")
            r.expressType = it.value().toInt();
        else if (key == "destDeptVirtualCode")
            r.destDeptVirtualCode = s;
        else if (key == "codingMapping")
            r.codingMapping = s;
        else if (key == "proCode")
            r.proCode = s;
        else if (key == "logoKind")
            r.logoKind = s;
        else if (key == "customPart2")
            r.customPart2 = s;
        else if (key == "customPart3")
            r.customPart3 = s;
        else if (key == "codCaption")
            r.codCaption = s;
        else if (key == "codAmount")
            r.codAmount = s;
        else if (key == "codCardNo")
            r.codCardNo = s;
        else if (key == "hideOrderBarcode")
            r.hideOrderBarcode = b;
        else if (key == "traceabilityUrl")
            r.traceabilityUrl = s;
        else
            qFatal("unknown field %s", qPrintable(key));
    }
    return r;
}

} // namespace

void TestLabelLayouts::composedTexts()
{
    QFETCH(LabelSize, size);
    QFETCH(QVariantMap, changes);
    QFETCH(QString, goods);
    QFETCH(QString, fees);
    QFETCH(QString, charges);
    QFETCH(QString, notes);
    // Tests the composition alone, without painting. The strings are compared before they are
    // broken into lines or fitted into a box, so a failure here points to the wording and not to
    // the layout.
    const LabelTexts t = ns_print::composeLabelTexts(changed(fullRecord(), changes), size);
    QCOMPARE(t.goods, goods);
    QCOMPARE(t.fees, fees);
    QCOMPARE(t.charges, charges);
    QCOMPARE(t.notes, notes);
}

// The centred column selects how textBoxes() looks for the text: by distance from the middle of
// the box, or by reading from its left edge.
void TestLabelLayouts::textBoxes_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("centred");

    const QVariantMap none;
    const QVariantMap signBack{{"isSignBackOrder", true}, {"remark", "轻放"}};
    QTest::newRow("150 goods") << LabelSize::L150 << none << QRectF(11.4, 389.6, 171, 102.6)
                               << QStringLiteral("托寄物:文件") << 8 << false;
    QTest::newRow("180 goods") << LabelSize::L180 << none << QRectF(11.4, 488.4, 171, 102.6)
                               << QStringLiteral("托寄物:文件") << 8 << false;
    QTest::newRow("210 goods") << LabelSize::L210 << none << QRectF(11.4, 389.6, 171, 102.6)
                               << QStringLiteral("托寄物:文件") << 8 << false;
    QTest::newRow("150 pay method") << LabelSize::L150 << none << QRectF(11.4, 243.2, 117.8, 15.2)
                                    << QStringLiteral("寄付月结") << 9 << true;
    QTest::newRow("180 pay method") << LabelSize::L180 << none << QRectF(11.4, 288.8, 117.8, 22.8)
                                    << QStringLiteral("寄付月结") << 9 << true;
    QTest::newRow("150 coding 3") << LabelSize::L150 << none << QRectF(11.4, 266, 117.8, 68.4)
                                  << QStringLiteral("A07") << 50 << true;
    // The type shrinks as the coding text grows. On the 150 label 3 characters are set in 50
    // points, 4 in 40, 5 in 32 and 7 in 24.
    QTest::newRow("150 coding 4") << LabelSize::L150 << QVariantMap{{"codingMapping", "A07B"}}
                                  << QRectF(11.4, 266, 117.8, 68.4) << QStringLiteral("A07B") << 40
                                  << true;
    QTest::newRow("150 coding 5") << LabelSize::L150 << QVariantMap{{"codingMapping", "A07BC"}}
                                  << QRectF(11.4, 266, 117.8, 68.4) << QStringLiteral("A07BC") << 32
                                  << true;
    QTest::newRow("150 coding 7") << LabelSize::L150 << QVariantMap{{"codingMapping", "A07BCDE"}}
                                  << QRectF(11.4, 266, 117.8, 68.4) << QStringLiteral("A07BCDE")
                                  << 24 << true;
    QTest::newRow("180 coding 3") << LabelSize::L180 << none << QRectF(11.4, 319.2, 117.8, 68.4)
                                  << QStringLiteral("A07") << 50 << true;
    // The 210 label uses smaller steps for the same box: 3 characters take 40 points, where the
    // 150 and 180 labels take 50, and 6 characters take 16.
    QTest::newRow("210 coding 3") << LabelSize::L210 << none << QRectF(11.4, 266, 117.8, 68.4)
                                  << QStringLiteral("A07") << 40 << true;
    QTest::newRow("210 coding 6") << LabelSize::L210 << QVariantMap{{"codingMapping", "A07BCD"}}
                                  << QRectF(11.4, 266, 117.8, 68.4) << QStringLiteral("A07BCD")
                                  << 16 << true;
    QTest::newRow("150 coding out") << LabelSize::L150 << none << QRectF(296.4, 307.8, 72.2, 26.6)
                                    << QStringLiteral("12") << 30 << true;
    QTest::newRow("180 coding out") << LabelSize::L180 << none << QRectF(296.4, 368.6, 72.2, 34.2)
                                    << QStringLiteral("12") << 30 << true;
    // The third part writes 托寄物 with a full-width colon, the main part with a plain one. The two
    // texts are therefore different strings, and a search for one does not find the other.
    QTest::newRow("210 third goods") << LabelSize::L210 << none << QRectF(11.4, 706.8, 110.2, 45.6)
                                     << QStringLiteral("托寄物：文件") << 8 << false;
    // The order of the parts is fixed, and no separator stands between the remark and the account,
    // so 轻放 runs straight into 月结账号. The collected amount shows up because this row sets both its
    // caption and its value.
    QTest::newRow("210 third charges")
        << LabelSize::L210
        << QVariantMap{{"codCaption", "代收货款"}, {"codAmount", "50"}, {"remark", "轻放"}}
        << QRectF(129.2, 706.8, 235.6, 60.8)
        << QStringLiteral(" 备注:轻放月结账号：7551234567 实际重量：1.5kg 代收货款:50 "
                          "保价金额：100元; 订单号：ORD2026121200 费用合计：12.5元 运费：12.5 ")
        << 7 << false;
    // For the sign-back piece only the remark, the actual weight and 签单返回 remain; account, insured
    // value, order number and totals are left out.
    QTest::newRow("210 third charges, sign-back piece")
        << LabelSize::L210 << signBack << QRectF(129.2, 706.8, 235.6, 60.8)
        << QStringLiteral(" 备注:轻放实际重量：1.5kg 签单返回") << 7 << false;
    QTest::newRow("210 pieces") << LabelSize::L210 << none << QRectF(11.4, 775.2, 76, 11.4)
                                << QStringLiteral("件数：1") << 7 << false;
    QTest::newRow("210 courier") << LabelSize::L210 << none << QRectF(163.4, 775.2, 121.6, 11.4)
                                 << QStringLiteral("收件员：000123") << 7 << false;
    QTest::newRow("210 product type") << LabelSize::L210 << none << QRectF(319.2, 600.4, 53.2, 34.2)
                                      << QStringLiteral("标准快递") << 8 << true;
}

void TestLabelLayouts::textBoxes()
{
    QFETCH(LabelSize, size);
    QFETCH(QVariantMap, changes);
    QFETCH(QRectF, box);
    QFETCH(QString, text);
    QFETCH(int, pointSize);
    QFETCH(bool, centred);
    const QList<Item> items = record(size, changed(fullRecord(), changes));
    if (centred) {
        // Centred in the box: starts inside it, baseline at most a line below.
        // A large coding text runs over both sides of its box.
        const QList<Item> found = texts(items, text);
        QVERIFY2(!found.isEmpty(), qPrintable(text));
        QPointF at = found.first().point;
        for (const Item &item : found) {
            // The same text may occur elsewhere on the label, so the occurrence that starts
            // nearest to the middle of the box is taken as the one meant.
            if (QLineF(item.point, box.center()).length() < QLineF(at, box.center()).length())
                at = item.point;
        }
        // The start must lie left of the centre, at most 30 units outside the box, with its
        // baseline at most 30 below it. For the pay method box of the 150 label this allows x from
        // -18.6 to 70.3 and y from 243.2 to 288.4.
        QVERIFY2(at.x() > box.left() - 30 && at.x() < box.center().x() && at.y() > box.top()
                     && at.y() < box.bottom() + 30,
                 qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    } else {
        // Boxes of the third part overlap their neighbours, whose texts follow.
        const QString shown = textIn(items, box);
        // Compares the beginning only, because textIn() also joins a neighbour's text that starts
        // inside this box.
        QVERIFY2(shown.startsWith(text), qPrintable(shown));
    }
    // The first text item starting in the box decides the size. The search ends there, since texts
    // of overlapping boxes that follow may be set in another size.
    for (const Item &item : items) {
        if (item.kind == Item::Text && box.contains(item.point)) {
            QCOMPARE(item.font.pointSize(), pointSize);
            break;
        }
    }
}

// Each size gets two rows, once as the main label and once as the return label, which makes six.
void TestLabelLayouts::signBackSuppressions_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<bool>("returnLabel");
    for (LabelSize size : {LabelSize::L150, LabelSize::L180, LabelSize::L210}) {
        QTest::addRow("%s main label", qPrintable(labelName(size))) << size << false;
        QTest::addRow("%s return label", qPrintable(labelName(size))) << size << true;
    }
}

void TestLabelLayouts::signBackSuppressions()
{
    QFETCH(LabelSize, size);
    QFETCH(bool, returnLabel);
    // A sign-back order's piece 1 with every suppressible element asked for.
    PrintRecord r = changed(fullRecord(), {{"isSignBackOrder", true},
                                           {"pieceIndex", 1},
                                           {"warmZoneName", "冷链"},
                                           {"kejPlusServer", "true"},
                                           {"destDeptVirtualCode", "V9"},
                                           {"printIcon", "10000000"},
                                           {"expressType", 200},
                                           {"isTopayPreferential", true}});
    // The caption is the only difference between the two kinds of row, so an element missing from
    // the return label is missing because of it. Each check below compares with the same flag:
    // present on the main label, absent on the return label.
    if (returnLabel)
        r.numberCaption = QStringLiteral("签回单号");
    const QList<Item> items = record(size, r);
    const auto &g = ns_print::labelGeometry(size);
    const bool shown = !returnLabel;
    QCOMPARE(!texts(items, QStringLiteral("冷链")).isEmpty(), shown);
    QCOMPARE(!texts(items, QStringLiteral("虚拟:V9")).isEmpty(), shown);
    QCOMPARE(hasPicture(items, QRectF(g.kejPlusIcon, QSizeF(68, 68))), shown);
    QCOMPARE(hasPicture(items, g.podImage), shown);
    // The circled S of the service mark is the label's only ellipse.
    QCOMPARE(count(items, Item::Ellipse), shown ? 1 : 0);
    QCOMPARE(!texts(items, QStringLiteral("S")).isEmpty(), shown);
    // The trace QR code's caption.
    QCOMPARE(!texts(items, QStringLiteral("溯")).isEmpty(), shown);
    // The order barcode: its bars, lines of 19 plus half a module at each end.
    bool orderBars = false;
    // A bar is recognised by its geometry: it starts half a unit above the top of the barcode and
    // is 19 + 0.5 + 0.5 = 20 long. One such line is enough, as the content of the code does not
    // matter here.
    for (const Item &item : items) {
        if (item.kind == Item::Line && qAbs(item.line.y1() - (g.orderBarcode.y() - 0.5)) < 0.01
            && qAbs(item.line.length() - 20) < 0.01)
            orderBars = true;
    }
    QCOMPARE(orderBars, shown);
    // The discount is part of a longer text and not an element of its own, so it is looked for in
    // the composed charges and not among the drawn items.
    QCOMPARE(ns_print::composeLabelTexts(r, size).charges.contains(QStringLiteral("到付现结优惠")),
             shown);
}

// A field is written as seven numbers: text number, x, y, width, height, bold and point size.
// Positions are multiplied by 3.8, with 2 more added to y: "3,10,20,30,8,1,9" gives the box 38,
// 78, 114 x 30.4, in bold 9 point.
void TestLabelLayouts::customFields_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<QString>("part2");
    QTest::addColumn<QString>("part3");
    QTest::addColumn<QList<QRectF>>("boxes");
    QTest::addColumn<QStringList>("shown");
    const QString one = QStringLiteral("3,10,20,30,8,1,9|");
    QTest::newRow("150") << LabelSize::L150 << one << QStringLiteral("30,1,1,20,5,0,7|")
                         << QList<QRectF>{{38, 78, 114, 30.4}} << QStringList{"自定义三"};
    QTest::newRow("180") << LabelSize::L180 << one << QString()
                         << QList<QRectF>{{38, 78, 114, 30.4}} << QStringList{"自定义三"};
    // The third-part list ends in two entries that are not fields, one a plain word and one with
    // three numbers instead of seven. The valid field before them must still appear, at y 190 x
    // 3.8 + 2 = 724.
    QTest::newRow("210 both parts")
        << LabelSize::L210 << one << QStringLiteral("30,1,190,20,5,0,7|bad|7,1,2")
        << QList<QRectF>{{38, 78, 114, 30.4}, {3.8, 724, 76, 19}}
        << QStringList{"自定义三", "自定义三十"};
    QTest::newRow("210 third part only")
        << LabelSize::L210 << QString() << QStringLiteral("30,1,190,20,5,0,7|")
        << QList<QRectF>{{3.8, 724, 76, 19}} << QStringList{"自定义三十"};
}

void TestLabelLayouts::customFields()
{
    QFETCH(LabelSize, size);
    QFETCH(QString, part2);
    QFETCH(QString, part3);
    QFETCH(QList<QRectF>, boxes);
    QFETCH(QStringList, shown);
    PrintRecord r = fullRecord();
    r.customPart2 = part2;
    r.customPart3 = part3;
    // The layout lists name their texts by these numbers. One text is the beginning of the other,
    // so a field that picks the wrong number is noticed only if the whole text is compared.
    r.customTexts = {{3, QStringLiteral("自定义三")}, {30, QStringLiteral("自定义三十")}};
    const QList<Item> items = record(size, r);
    for (int i = 0; i < boxes.size(); ++i)
        QCOMPARE(textIn(items, boxes[i]), shown[i]);
    // Exactly one match is expected. The longer 自定义三十 is not counted for 自定义三, because texts()
    // accepts an item only if the wanted text begins with it.
    const QList<Item> field = texts(items, shown.first());
    QCOMPARE(field.size(), 1);
    // The first shown field comes from the main part unless that list is empty. It is then bold 9
    // point; otherwise it comes from the third part, plain 7 point, as the lists in the table say.
    QCOMPARE(field[0].font.pointSize(), part2.isEmpty() ? 7 : 9);
    QCOMPARE(field[0].font.bold(), !part2.isEmpty());
    // The goods, fees, charges and notes boxes (and the third part's goods
    // and charges) give way to the fields.
    QVERIFY(texts(items, QStringLiteral("托寄物:文件")).isEmpty());
    // The third part spells its goods caption with the full-width colon, so it needs a check of
    // its own.
    QVERIFY(texts(items, QStringLiteral("托寄物：文件")).isEmpty());
    // 运费 occurs in the charges of both parts, so a single item containing it would show that one
    // of those boxes was still drawn.
    for (const Item &item : items)
        QVERIFY2(!item.text.contains(QStringLiteral("运费")), qPrintable(item.text));
    // Every other element stays.
    QCOMPARE(texts(items, QStringLiteral("寄付月结")).size(), 1);
}

// Icons fill the row from the left, 18 steps of 3.8 apart and cut to whole units: 51, 69 and 87
// steps give 193, 262 and 330. The service mark and the trace code follow behind them, so their x
// depends on the number of icons.
void TestLabelLayouts::iconRow_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<QList<QRectF>>("icons");
    // A null point means that the virtual code must not be drawn. Both rows that set kejPlusServer
    // expect it; the other rows do not.
    QTest::addColumn<QPointF>("virtualText");
    QTest::addColumn<int>("markX"); // -1: no service mark
    QTest::addColumn<int>("traceX");
    // Two icons put the mark at (2 x 18 + 54) x 3.8 = 342 and the trace code at (2 x 18 + 52) x
    // 3.8 = 334.4, cut to 334. The kejPlusServer icon comes first and stands 8 units higher than
    // the others, at 486 instead of 494.
    QTest::newRow("150 kej plus and heavy goods")
        << LabelSize::L150
        << QVariantMap{{"kejPlusServer", "true"}, {"printIcon", "10000000"}, {"expressType", 200}}
        << QList<QRectF>{{193, 486, 68, 68}, {262, 494, 68, 68}} << QPointF(193, 560) << 342 << 334;
    // printIcon may be shorter than the eight characters of the other rows. Its two ones and
    // xbFlag give three icons, which move the trace code to 106 x 3.8 = 402.8, cut to 402.
    QTest::newRow("150 all printIcon places, short text")
        << LabelSize::L150 << QVariantMap{{"printIcon", "0011"}, {"xbFlag", "1"}}
        << QList<QRectF>{{193, 494, 68, 68}, {262, 494, 68, 68}, {330, 494, 68, 68}} << QPointF()
        << -1 << int((3 * 18 + 52) * 3.8);
    // A lone icon of this kind on the 180 label starts at 197, which is 52 x 3.8 cut to a whole
    // unit.
    QTest::newRow("180 crab alone")
        << LabelSize::L180 << QVariantMap{{"printIcon", "01000000"}}
        << QList<QRectF>{{197, 600, 68, 68}} << QPointF() << -1 << int((18 + 52) * 3.8);
    QTest::newRow("180 kej plus") << LabelSize::L180
                                  << QVariantMap{{"kejPlusServer", "true"}, {"expressType", 201}}
                                  << QList<QRectF>{{197, 592, 68, 68}} << QPointF(193, 666)
                                  << int((18 + 54) * 3.8) << int((18 + 52) * 3.8);
    QTest::newRow("210 F first") << LabelSize::L210 << QVariantMap{{"printIcon", "10000001"}}
                                 << QList<QRectF>{{193, 494, 68, 68}, {262, 494, 68, 68}}
                                 << QPointF() << -1 << int((2 * 18 + 52) * 3.8);
}

void TestLabelLayouts::iconRow()
{
    QFETCH(LabelSize, size);
    QFETCH(QVariantMap, changes);
    QFETCH(QList<QRectF>, icons);
    QFETCH(QPointF, virtualText);
    QFETCH(int, markX);
    QFETCH(int, traceX);
    const PrintRecord r = changed(fullRecord(), changes);
    const QList<Item> items = record(size, r);
    // The loop below finds only the expected icons. This count makes an additional, unexpected one
    // fail as well.
    QCOMPARE(ns_print::serviceIconNames(r).size(), icons.size());
    for (const QRectF &icon : icons)
        QVERIFY2(hasPicture(items, icon),
                 qPrintable(QStringLiteral("%1,%2").arg(icon.x()).arg(icon.y())));
    const QList<Item> virt = texts(items, QStringLiteral("虚拟:") + r.destDeptVirtualCode);
    QCOMPARE(virt.size(), virtualText.isNull() ? 0 : 1);
    if (!virtualText.isNull())
        QCOMPARE(virt[0].point, virtualText);
    const QList<Item> ellipses = [&] {
        QList<Item> found;
        for (const Item &item : items)
            if (item.kind == Item::Ellipse)
                found.append(item);
        return found;
    }();
    // The circle around the S is the only ellipse on a label, so the number of ellipses tells
    // whether the service mark was drawn.
    QCOMPARE(ellipses.size(), markX < 0 ? 0 : 1);
    if (markX >= 0)
        QCOMPARE(ellipses[0].rect.x(), double(markX));
    // The trace caption's first character stands 3.8 right of the 68.4 code.
    const QList<Item> caption = texts(items, QStringLiteral("扫"));
    QVERIFY(!caption.isEmpty());
    // The sum is cut to a whole unit, as in the layout. With two icons it is 334 + 68.4 + 3.8 =
    // 406.2, so the caption starts at 406.
    QCOMPARE(caption[0].point.x(), double(int(traceX + 68.4 + 3.8)));
}

void TestLabelLayouts::painterThatCannotBegin_data()
{
    QTest::addColumn<LabelSize>("size");
    for (LabelSize size : {LabelSize::L150, LabelSize::L180, LabelSize::L210})
        QTest::addRow("%s", qPrintable(labelName(size))) << size;
}

// A failure to start painting has to come back as false and leave one log entry with the waybill
// number, for each of the three sizes.
void TestLabelLayouts::painterThatCannotBegin()
{
    QFETCH(LabelSize, size);
    PrintRecord r = fullRecord();
    // A null image has no paint engine, so QPainter::begin() fails on it.
    QImage nothing;
    ClientLogCapture log;
    // Announced before the drawing, because Qt Test matches the message as it arrives. The test
    // also fails if this warning never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         "QPainter::begin: Paint device returned engine == 0, type: 3");
    // Starts as true, so the check below passes only if the drawing itself reported the failure.
    bool ok = true;
    switch (size) {
    case LabelSize::L150:
        ok = ns_print::CSecret150Printer::drawLabel(&nothing, r, false);
        break;
    case LabelSize::L180:
        ok = ns_print::CSecret180Printer::drawLabel(&nothing, r, false);
        break;
    case LabelSize::L210:
        ok = ns_print::CSecret210Printer::drawLabel(&nothing, r, false);
        break;
    }
    QVERIFY(!ok);
    QCOMPARE(log.count(QStringLiteral("调用打印机失败，错误码：3, 单号：KX 123 456 789 0123")), 1);
}

// The pivot is the middle of the label at 3.8 units to a step: 50 x 3.8 = 190 across, and 75, 90
// or 105 x 3.8 down, which gives 285, 342 and 399.
void TestLabelLayouts::halfTurn_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<QPointF>("pivot");
    QTest::newRow("150") << LabelSize::L150 << QPointF(190, 285);
    QTest::newRow("180") << LabelSize::L180 << QPointF(190, 342);
    QTest::newRow("210") << LabelSize::L210 << QPointF(190, 399);
}

void TestLabelLayouts::halfTurn()
{
    QFETCH(LabelSize, size);
    QFETCH(QPointF, pivot);
    const QList<Item> items = record(size, fullRecord(), true);
    QVERIFY(!items.isEmpty());
    // Everything is drawn through the half turn about the pivot.
    for (const Item &item : items) {
        // Two points are needed to pin the turn down. The pivot stays where it is, which would
        // also hold without any turn; the origin has to land on twice the pivot, for the 150 label
        // at 380,570.
        QCOMPARE(item.transform.map(pivot), pivot);
        QCOMPARE(item.transform.map(QPointF(0, 0)), 2 * pivot);
    }
    // ...and at the same layout positions as without it.
    const QList<Item> upright = record(size, fullRecord(), false);
    // The recorder keeps positions as the layout passed them, apart from the transform, so a
    // turned label must give the same numbers as an upright one. Fifteen entries are the whole
    // frame of the 150 and 180 labels and the first half of the 30 on the 210.
    QCOMPARE(frameOf(items, 15), frameOf(upright, 15));
}

NQP_TEST_MAIN(TestLabelLayouts)
#include "tst_labellayouts.moc"
