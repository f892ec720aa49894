/*
 * Runs a guided tour from two tables: a row of kDesigns gives the pictures, positions and frame of
 * one step, and the row of the same index in kTexts gives its words. init() must run first, since
 * it creates the labels and buttons that layoutStep() places. The Next and Previous slots and a
 * resize all end in layoutStep(), which sets up the child widgets and records the arrow's place in
 * m_arrowRect. The frame and its text are not widgets: paintEvent() draws them, worked out afresh
 * from the tables, m_arrowRect and the current language.
 */
#include "NewbieGuide.h"

#include "common/GlobalData.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

const char *const kPictures = ":/guide/guide/";

QString picture(const char *name)
{
    return QLatin1String(kPictures) + QLatin1String(name);
}

// What moves with an English interface, whose controls sit elsewhere.
enum EnglishShift : unsigned {
    // Separate bits, so that a step can move several parts by the same amount: step 7 sets all
    // four, step 2 only the arrow.
    ShiftArrow = 1,
    ShiftText = 2,    // the text frame and the text in it
    ShiftButtons = 4,
    ShiftLitArea = 8,
};

// One step's design on the 1070 × 721 reference surface.
struct StepDesign
{
    const char *background;
    const char *page;      // lit area, or null
    QPoint pagePos;
    const char *icon;      // lit tab icon, or null
    QPoint iconPos;
    bool hand;
    const char *arrow;
    QPoint arrowPos;
    // The arrow is laid out at half its picture's pixel size; layoutStep() halves it before the
    // frame of step 1 is derived from it.
    bool halfArrow;
    QRect frame;           // before the arrow offset of step 1
    int englishShiftX;     // added to the x of what englishShifts names
    unsigned englishShifts;
};

// Step n is row n - 1, and the order must match kTexts. Positions are reference units; scaled()
// turns them into widget pixels.
const StepDesign kDesigns[NewbieGuide::kSteps] = {
    {"bg1.png", "page1.png", {930, 114}, "icon_1.png", {164, 0}, true, "pix1.png", {814, 193}, true,
     {434, 350, 450, 120}, 0, 0},
    {"bg1.png", "page2.png", {0, 150}, nullptr, {}, false, "pix2.png", {560, 268}, true,
     {290, 345, 500, 120}, 40, ShiftArrow},
    {"bg1.png", "page3.png", {0, 270}, nullptr, {}, false, "pix3.png", {620, 196}, true,
     {150, 140, 540, 120}, 0, 0},
    {"bg2.png", "page4.png", {0, 105}, nullptr, {}, false, "pix4.png", {450, 282}, false,
     {300, 430, 450, 120}, 40, ShiftText},
    {"bg3.png", nullptr, {}, "icon_3.png", {380, 0}, false, "pix5.png", {450, 100}, false,
     {540, 250, 460, 130}, 0, 0},
    {"bg4.png", "page6.png", {0, 105}, nullptr, {}, false, "pix6.png", {205, 190}, false,
     {380, 300, 500, 140}, 0, 0},
    {"bg2.png", "help.png", {953, 56}, nullptr, {}, false, "pix7.png", {790, 96}, false,
     {310, 250, 520, 120}, -30, ShiftArrow | ShiftText | ShiftButtons | ShiftLitArea},
};

// QT_TRANSLATE_NOOP only marks the strings for extraction; stepText() translates them when asked.
// The context given here has to equal the class name, because that is the context tr() looks in.
const char *const kTexts[NewbieGuide::kSteps] = {
    QT_TRANSLATE_NOOP(
        "NewbieGuide",
        "1.这里可以新建订单，选择“手工新建”或“批量导入”\n\n2.“批量模板下载”也在这里哦~"),
    QT_TRANSLATE_NOOP(
        "NewbieGuide",
        "1.这里是查找订单区，您可以设置筛选设置条件，查找订单\n\n2.不用筛选区的时候还可以点击下方“收起”选项哦~"),
    QT_TRANSLATE_NOOP(
        "NewbieGuide",
        "1.这里是订单列表区，可以选定订单进行提交和打印\n\n2.点击“显示设置”，可以修改订单列表显示的信息"),
    QT_TRANSLATE_NOOP("NewbieGuide", "这里是物流监控区，快件异常信息一目了然哦~"),
    QT_TRANSLATE_NOOP(
        "NewbieGuide",
        "这里是工具箱，打印驱动、扫描打印、发票对账等功能\n都在这里哦~日后有新功能上线都会放在这里哦，敬请\n期待~"),
    QT_TRANSLATE_NOOP(
        "NewbieGuide",
        "这里是设置区，通讯录、批量导入模板、面单打印模板、\n系统设置都在这里哦！\n*第一次打印前记得来“面单打印模板”这里设置哦~"),
    QT_TRANSLATE_NOOP("NewbieGuide", "这里是帮助中心，软件使用过程中有任何问题都可以在这里查询哦~"),
};

bool english()
{
    return GlobalData::instance()->language == GlobalData::Language_English;
}

// How far the given parts of a step move to the right with the current language.
int englishShift(const StepDesign &d, unsigned parts)
{
    // One amount serves whichever part is asked about, and a part the step does not name stays
    // put. In English, step 4 moves its text frame from x 300 to 340 while its buttons, asked for
    // with ShiftButtons, get 0.
    return english() && (d.englishShifts & parts) ? d.englishShiftX : 0;
}

// The frame of a step in reference units, arrow offset applied; the text
// frame moves with the language only where the text does.
QRect referenceFrame(int step, const QRect &arrowRect, unsigned parts = ShiftText)
{
    const StepDesign &d = kDesigns[step - 1];
    QRect frame = d.frame;
    // The frame of step 1 hangs on the arrow's size, so m_arrowRect must already be that of step
    // 1. With an arrow laid out at 100 × 50, the frame's corner goes from (434, 350) to (484,
    // 325).
    if (step == 1)
        frame.translate(arrowRect.width() / 2, -arrowRect.height() / 2);
    frame.translate(englishShift(d, parts), 0);
    return frame;
}

// The text inside a step's frame, reference units: step 1 keeps its indent
// beside the arrow, and every text has the frame's height, so that a longer
// language wraps into it.
QRect referenceText(int step, const QRect &frame)
{
    if (step == 1)
        return frame.adjusted(50, 12, -45, -12);
    // A 500 × 120 frame leaves 460 × 96 for the text.
    return frame.adjusted(20, 12, -20, -12);
}

} // namespace

NewbieGuide::NewbieGuide(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NewbieGuide"));
    // Without this Qt would not fill the widget with the palette's Window brush, and neither this
    // dark colour nor the step pictures set by layoutStep() would appear.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QColor(0, 0, 0, 150));
    setPalette(pal);
}

QString NewbieGuide::stepText(int step)
{
    if (step < 1 || step > kSteps)
        return QString();
    return tr(kTexts[step - 1]);
}

QRect NewbieGuide::scaled(const QRect &r) const
{
    // Multiplies before dividing, as the integer quotient width() / kReferenceWidth would be 0 on
    // any guide narrower than the reference. At a width of 535, x 930 becomes 465. The two axes
    // scale independently, so the proportions follow the widget.
    return QRect(r.x() * width() / kReferenceWidth, r.y() * height() / kReferenceHeight,
                 r.width() * width() / kReferenceWidth, r.height() * height() / kReferenceHeight);
}

QSize NewbieGuide::scaledSize(const QSize &s) const
{
    return QSize(s.width() * width() / kReferenceWidth, s.height() * height() / kReferenceHeight);
}

void NewbieGuide::init()
{
    // Later siblings lie on top in Qt, so this order of creation puts the arrow over the lit area
    // and the buttons over all the labels.
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("guidePage"));
    m_pageLabel->setScaledContents(true);
    m_handLabel = new QLabel(this);
    m_handLabel->setObjectName(QStringLiteral("guideHand"));
    m_handLabel->setScaledContents(true);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("guideIcon"));
    m_iconLabel->setScaledContents(true);
    m_arrowLabel = new QLabel(this);
    m_arrowLabel->setObjectName(QStringLiteral("guideArrow"));
    m_arrowLabel->setScaledContents(true);

    m_nextButton = new QPushButton(tr("下一步"), this);
    m_nextButton->setObjectName(QStringLiteral("btnNext"));
    m_prevButton = new QPushButton(tr("上一步"), this);
    m_prevButton->setObjectName(QStringLiteral("btnPrev"));
    m_loopButton = new QPushButton(tr("立即设置面单模板"), this);
    m_loopButton->setObjectName(QStringLiteral("btnLoop"));
    m_loopButton->hide();
    m_nextButton->setFocus();

    styleButtons();
    // Needs every label and button to exist, as it uses them without further checks beyond
    // m_nextButton.
    layoutStep();
    connectButtons();
}

void NewbieGuide::styleButtons()
{
    const QString common = QStringLiteral(
        "border:1px solid #e5e5e5; border-radius:3px; padding:5px; color:white;");
    m_prevButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color:rgb(181,181,181);%1}"
                       "QPushButton:hover{background-color:rgb(14,127,210);}")
            .arg(common));
    // The pressed rule replaces only the background; border, padding and text colour carry over
    // from the general rule.
    const QString blue = QStringLiteral("QPushButton{background-color:rgb(14,127,210);%1}"
                                        "QPushButton:pressed{background-color:rgb(181,181,181);}")
                             .arg(common);
    m_nextButton->setStyleSheet(blue);
    m_loopButton->setStyleSheet(blue);
    for (QPushButton *button : {m_prevButton, m_nextButton, m_loopButton})
        button->setCursor(Qt::PointingHandCursor);
}

void NewbieGuide::connectButtons()
{
    connect(m_nextButton, &QPushButton::clicked, this, &NewbieGuide::slotBtnNextClicked);
    connect(m_prevButton, &QPushButton::clicked, this, &NewbieGuide::slotBtnPrevClicked);
    connect(m_loopButton, &QPushButton::clicked, this, &NewbieGuide::onLoopClicked);
}

void NewbieGuide::onLoopClicked()
{
    // Emitted before closing, so directly connected receivers run while the guide is still open.
    emit signalLoop();
    close();
}

void NewbieGuide::slotBtnNextClicked()
{
    // The slot is public and can be called without the button, so the bound is kept here too: at
    // the last step the call just lays out the same step again.
    if (m_step < kSteps)
        ++m_step;
    layoutStep();
}

void NewbieGuide::slotBtnPrevClicked()
{
    if (m_step > 1)
        --m_step;
    layoutStep();
}

void NewbieGuide::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize can arrive before init() has created the children; init() lays out the step itself
    // later.
    if (m_nextButton)
        layoutStep();
}

void NewbieGuide::layoutStep()
{
    if (!m_nextButton || m_step < 1 || m_step > kSteps || width() <= 0 || height() <= 0)
        return;
    const StepDesign &d = kDesigns[m_step - 1];

    QPixmap background(picture(d.background));
    QPalette pal = palette();
    // If the picture fails to load, the palette keeps the brush it had. The picture is reloaded
    // for each layout, so repeated resizing never scales an already scaled copy.
    if (!background.isNull())
        pal.setBrush(QPalette::Window, QBrush(background.scaled(size(), Qt::IgnoreAspectRatio,
                                                                Qt::SmoothTransformation)));
    setPalette(pal);

    // Cleared first, so that a step without a lit area, such as step 5, does not keep the previous
    // step's.
    m_pageRect = QRect();
    if (d.page) {
        const QPixmap page(picture(d.page));
        QPoint pos = d.pagePos;
        pos.rx() += englishShift(d, ShiftLitArea);
        m_pageRect = QRect(pos, page.size());
        m_pageLabel->setPixmap(page);
        m_pageLabel->setGeometry(scaled(m_pageRect));
        m_pageLabel->show();
    } else {
        m_pageLabel->hide();
    }

    if (d.icon) {
        const QPixmap icon(picture(d.icon));
        m_iconLabel->setPixmap(icon);
        m_iconLabel->setGeometry(scaled(QRect(d.iconPos, QSize(108, 105))));
        m_iconLabel->show();
    } else {
        m_iconLabel->hide();
    }

    if (d.hand) {
        const QPixmap hand(picture("hand.png"));
        m_handLabel->setPixmap(hand);
        m_handLabel->setGeometry(scaled(QRect(QPoint(846, 114), hand.size())));
        m_handLabel->show();
    } else {
        m_handLabel->hide();
    }

    const QPixmap arrow(picture(d.arrow));
    QSize arrowSize = arrow.size();
    if (d.halfArrow)
        arrowSize /= 2;
    QPoint arrowPos = d.arrowPos;
    arrowPos.rx() += englishShift(d, ShiftArrow);
    // Has to be set before referenceFrame() is called below, and it is what frameRect() and
    // textRect() use when painting.
    m_arrowRect = QRect(arrowPos, arrowSize);
    m_arrowLabel->setPixmap(arrow);
    m_arrowLabel->setGeometry(scaled(m_arrowRect));
    m_arrowLabel->show();

    // The buttons sit below the frame and follow the language on their own.
    const QRect frame = referenceFrame(m_step, m_arrowRect, ShiftButtons);
    const QSize buttonSize(100, 40);
    // QRect::bottom() is y + height - 1, so 21 leaves a gap of 20: the frame of step 2 ends at 345
    // + 120 = 465 and its buttons start at 485.
    const int buttonY = frame.bottom() + 21;
    if (m_step == kSteps) {
        m_prevButton->hide();
        m_nextButton->hide();
        const QSize loopSize(160, 40);
        m_loopButton->setGeometry(scaled(QRect(
            QPoint(frame.center().x() - loopSize.width() / 2, buttonY), loopSize)));
        m_loopButton->show();
        m_loopButton->setFocus();
    } else {
        m_loopButton->hide();
        // Step 1 has no Previous button, so Next is centred: 175 + 100 / 2 is half of the 450
        // frame. Elsewhere the pair straddles the centre with a gap of 20; in step 2 the centre is
        // 539, Previous covers 429 to 529 and Next starts at 549.
        const int nextX = m_step == 1 ? frame.x() + 175 : frame.center().x() + 10;
        m_nextButton->setGeometry(scaled(QRect(QPoint(nextX, buttonY), buttonSize)));
        m_nextButton->show();
        m_nextButton->setFocus();
        if (m_step == 1) {
            m_prevButton->hide();
        } else {
            m_prevButton->setGeometry(scaled(QRect(
                QPoint(frame.center().x() - 10 - buttonSize.width(), buttonY), buttonSize)));
            m_prevButton->show();
        }
    }
    // The frame and text are painted, not laid out, so a change of step needs a repaint even where
    // no child moves.
    update();
}

QRect NewbieGuide::frameRect() const
{
    if (m_step < 1 || m_step > kSteps)
        return QRect();
    return scaled(referenceFrame(m_step, m_arrowRect));
}

QRect NewbieGuide::textRect() const
{
    if (m_step < 1 || m_step > kSteps)
        return QRect();
    return scaled(referenceText(m_step, referenceFrame(m_step, m_arrowRect)));
}

void NewbieGuide::paintEvent(QPaintEvent *event)
{
    // Qt paints child widgets after their parent, so the labels and buttons appear over the frame
    // and text drawn here.
    QWidget::paintEvent(event);
    if (m_step < 1 || m_step > kSteps)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white);
    pen.setWidth(2);
    painter.setPen(pen);
    QFont font = painter.font();
    font.setWeight(75);
    painter.setFont(font);
    painter.fillRect(frameRect(), QColor(0, 0, 0, 90)); // keeps the text readable over the picture
    painter.drawRect(frameRect());
    painter.drawText(textRect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter,
                     stepText(m_step));
}
