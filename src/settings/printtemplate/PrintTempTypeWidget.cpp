/*
 * Builds a grid of selectable thumbnails from one static table and reports which one was clicked.
 * The table position, the position in m_labels and the type number are the same number, so a
 * reordered table changes the meaning of stored and emitted types. The constructor creates the
 * thumbnails, then shows and places them according to the login's switches. A mouse release inside
 * a thumbnail becomes templateClicked(), and the grid moves the mark there and emits title and
 * type; the magnify button has its own signal and leaves the mark alone.
 */
#include "PrintTempTypeWidget.h"

#include "common/GlobalData.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The constructor addresses positions 8, 9 and 10 directly, so a shorter table would need changes
// there too.
constexpr int kTypeCount = 11;
const QString kCustomKey = QStringLiteral("wmz_210_mother_bill_01");

struct TypeEntry
{
    // The source text, not yet translated: typeTitle() looks it up when it is called, in the
    // language installed at that moment.
    const char *title;
    const char *picture;
};

// QT_TRANSLATE_NOOP only marks the texts for the translation tools. Its context has to stay equal
// to the class name, or tr() in typeTitle() finds no translation.
const TypeEntry kTypes[kTypeCount] = {
    {QT_TRANSLATE_NOOP("PrintTempTypeWidget", "100*150（二联运单）"), ":/images/settings/KX_150.png"},
    {QT_TRANSLATE_NOOP("PrintTempTypeWidget", "100*180（二联运单）"), ":/images/settings/KX_180.png"},
    {QT_TRANSLATE_NOOP("PrintTempTypeWidget", "100*210（三联运单）"), ":/images/settings/KX_210.png"},
    {QT_TRANSLATE_NOOP("PrintTempTypeWidget", "A4运单（二联运单）"), ":/images/settings/KX_A4.png"},
    {QT_TRANSLATE_NOOP("PrintTempTypeWidget", "匿码100*150（二联运单）"), ":/images/settings/NM_150.png"},
    {QT_TRANSLATE_NOOP("PrintTempTypeWidget", "匿码100*180（二联运单）"), ":/images/settings/NM_180.png"},
    {QT_TRANSLATE_NOOP("PrintTempTypeWidget", "匿码100*210（三联运单）"), ":/images/settings/NM_210.png"},
    {QT_TRANSLATE_NOOP("PrintTempTypeWidget", "匿码A4运单（二联运单）"), ":/images/settings/NM_A4.png"},
    {QT_TRANSLATE_NOOP("PrintTempTypeWidget", "医药定制化面单(三联运单)"), ":/images/settings/wmz_custorm.png"},
    {QT_TRANSLATE_NOOP("PrintTempTypeWidget", "境外件100*150(二联运单)"), ":/images/settings/overSeas.png"},
    {QT_TRANSLATE_NOOP("PrintTempTypeWidget", "境外件A4(二联运单)"), ":/images/settings/overSeas_A4.png"},
};

QWidget *captionBar(const QString &text, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    // Has the style draw the widget's background, which is where the style sheet's colour comes
    // in.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget{background:#f7f7f7}"));
    auto *layout = new QHBoxLayout(bar);
    layout->addWidget(new QLabel(text, bar));
    return bar;
}

} // namespace

// ---------------------------------------------------------------------------
// templateLabel

templateLabel::templateLabel(QWidget *parent) : QWidget(parent)
{
    // One size in every language: four thumbnails side by side fit the form,
    // and the picture keeps its shape. A longer (English) title takes a
    // second line.
    const QSize size(190, 200);
    setFixedSize(size);

    m_picture = new QLabel(this);
    m_picture->setScaledContents(true);
    m_picture->setObjectName(QStringLiteral("tempBgLabel"));
    m_picture->setStyleSheet(
        QStringLiteral("QLabel#tempBgLabel{background-color:rgba( 0, 0, 0, 255)}"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // setTitle() wraps the text in h4 tags, which a plain-text label would show as characters.
    m_title->setTextFormat(Qt::RichText);
    // A title wider than the thumbnail goes on over a second line instead of
    // losing its end.
    m_title->setWordWrap(true);

    auto *titleRow = new QHBoxLayout;
    titleRow->addStretch();
    titleRow->addWidget(m_title);
    titleRow->addStretch();
    // The title may use the thumbnail's whole width (the longer titles are
    // wider than the picture); the picture keeps the side margins.
    auto *layout = new QVBoxLayout(this);
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(0, margins.top(), 0, margins.bottom());
    auto *pictureRow = new QHBoxLayout;
    pictureRow->setContentsMargins(margins.left(), 0, margins.right(), 0);
    pictureRow->addWidget(m_picture);
    layout->addLayout(titleRow);
    layout->addLayout(pictureRow);

    m_magnify = new QPushButton(this);
    m_magnify->setObjectName(QStringLiteral("magnifyButton"));
    m_magnify->setFixedSize(15, 15);
    m_magnify->setStyleSheet(QStringLiteral(
        "QPushButton{border-image: url(:/images/settings/magnify_normal.png)}"
        "QPushButton:hover{border-image: url(:/images/settings/magnify_hover.png)}"
        "QPushButton:pressed{border-image: url(:/images/settings/magnify_normal.png)}"));
    // The button belongs to no layout, so its place comes from the fixed size: x = 190 - 23 = 167,
    // y = 200 - 48 = 152.
    m_magnify->move(size.width() - 23, size.height() - 48);
    m_magnify->raise();
    connect(m_magnify, &QPushButton::clicked, this, &templateLabel::magnifyClicked);
}

// The tags stay part of the label's text, so title() returns them as well. slot_itemClicked()
// strips exactly these two tags; change both places together.
void templateLabel::setTitle(const QString &title)
{
    m_title->setText(QStringLiteral("<h4>") + title + QStringLiteral("</h4>"));
    m_title->adjustSize();
}

QString templateLabel::title() const
{
    return m_title->text();
}

void templateLabel::setImagePath(const QString &path)
{
    m_imagePath = path;
    m_picture->setPixmap(QPixmap(path));
    m_magnify->raise();
}

// Keeps three things in step: the flag that selectedIndex() reads, the frame drawn by paintEvent()
// and the look of the picture. No signal is emitted, so callers can set marks without starting a
// click.
void templateLabel::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // A disabled QLabel draws its pixmap greyed, which makes the marked thumbnail stand out.
    m_picture->setEnabled(!selected);
    update();
}

// Qt sends the release to the widget that was pressed even when the pointer has left it, so the
// position is checked here: pressing, dragging out and letting go selects nothing. With the fixed
// size, x from 1 to 189 and y from 1 to 199 count as inside.
void templateLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->pos();
    if (event->button() == Qt::LeftButton && p.x() > 0 && p.x() < width() && p.y() > 0
        && p.y() < height())
        emit templateClicked();
    QWidget::mouseReleaseEvent(event);
}

void templateLabel::paintEvent(QPaintEvent *)
{
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(208, 208, 208));
    painter.drawRect(rect());
    // drawRect(rect()) with a 1-pixel pen puts its right and bottom edges at x = 190 and y = 200,
    // just outside the widget. These two lines draw them at 189 and 199, where they are visible.
    painter.drawLine(width() - 1, 0, width() - 1, height());
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

// ---------------------------------------------------------------------------
// PrintTempTypeWidget

QString PrintTempTypeWidget::typeTitle(int type)
{
    // Numbers outside 0 to 10 give an empty text, among them the 11 that selectedIndex() returns
    // when nothing is marked.
    return type >= 0 && type < kTypeCount ? tr(kTypes[type].title) : QString();
}

QString PrintTempTypeWidget::typePicture(int type)
{
    return type >= 0 && type < kTypeCount ? QString::fromLatin1(kTypes[type].picture) : QString();
}

// The login's keys and features are read once, here; a widget that already exists does not follow
// later changes to them.
PrintTempTypeWidget::PrintTempTypeWidget(QWidget *parent) : QWidget(parent)
{
    GlobalData *global = GlobalData::instance();
    m_customCaption = captionBar(tr("定制化模板"), this);
    m_customCaption->setObjectName(QStringLiteral("customCaption"));
    m_generalCaption = captionBar(tr("通用模板"), this);
    m_generalCaption->setObjectName(QStringLiteral("generalCaption"));

    for (int type = 0; type < kTypeCount; ++type) {
        auto *label = new templateLabel(this);
        label->setObjectName(QStringLiteral("templateType%1").arg(type));
        label->setTitle(typeTitle(type));
        label->setImagePath(typePicture(type));
        m_labels << label;
    }

    const bool custom = global->printTemplateKeys.contains(kCustomKey);
    const bool overseas = global->hasFeature(6) || global->hasFeature(5);
    for (int type = 0; type < 4; ++type)
        m_labels.at(type)->setVisible(false);
    // A thumbnail that the grid below leaves out would otherwise sit unplaced in the widget's
    // corner. With the overseas switch alone that is type 8, with neither switch types 8 to 10.
    m_labels.at(8)->setVisible(custom);
    m_labels.at(9)->setVisible(overseas);
    m_labels.at(10)->setVisible(overseas);
    m_customCaption->setVisible(custom || overseas);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_customCaption, 0, 0, 1, 4);
    // With the custom key, type 8 takes the first column and the overseas types follow, hidden if
    // their switch is off. Without it the overseas types move up, so the row starts with no gap.
    if (custom) {
        grid->addWidget(m_labels.at(8), 1, 0);
        grid->addWidget(m_labels.at(9), 1, 1);
        grid->addWidget(m_labels.at(10), 1, 2);
    } else if (overseas) {
        grid->addWidget(m_labels.at(9), 1, 0);
        grid->addWidget(m_labels.at(10), 1, 1);
    }
    for (int type = 0; type < 4; ++type)
        grid->addWidget(m_labels.at(type), 2, type);
    grid->addWidget(m_generalCaption, 3, 0, 1, 4);
    for (int type = 4; type < 8; ++type)
        grid->addWidget(m_labels.at(type), 4, type - 4);

    for (templateLabel *label : qAsConst(m_labels)) {
        connect(label, &templateLabel::templateClicked, this,
                &PrintTempTypeWidget::slot_itemClicked);
        connect(label, &templateLabel::magnifyClicked, this,
                &PrintTempTypeWidget::slotMagnifyClicked);
    }
}

// Without a mark the result is the list's size, 11, and not -1; callers have to test for that
// value.
int PrintTempTypeWidget::selectedIndex() const
{
    for (int i = 0; i < m_labels.size(); ++i)
        if (m_labels.at(i)->isSelected())
            return i;
    return m_labels.size();
}

// The old mark is cleared first, so an index out of range, or selected = false, leaves nothing
// marked.
void PrintTempTypeWidget::selectType(int index, bool selected)
{
    for (templateLabel *label : qAsConst(m_labels))
        label->setSelected(false);
    if (index >= 0 && index < m_labels.size())
        m_labels.at(index)->setSelected(selected);
}

// Depends on sender(), so it has an effect only when a thumbnail's signal calls it. Clicking the
// thumbnail already marked keeps the mark and emits the signal again.
void PrintTempTypeWidget::slot_itemClicked()
{
    auto *clicked = qobject_cast<templateLabel *>(sender());
    if (!clicked)
        return;
    for (templateLabel *label : qAsConst(m_labels))
        label->setSelected(label == clicked);
    const int index = selectedIndex();
    QString title = clicked->title();
    title.remove(QStringLiteral("<h4>"));
    title.remove(QStringLiteral("</h4>"));
    emit signalTempName(title, index);
}

void PrintTempTypeWidget::slotMagnifyClicked()
{
    if (auto *label = qobject_cast<templateLabel *>(sender()))
        emit signalMagnifyClicked(label->imagePath());
}
