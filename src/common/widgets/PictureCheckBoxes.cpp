/*
 * Three small widgets that can be ticked: a picture tile around a real QCheckBox, and a check box
 * and a radio button built from picture labels. The tile passes on the clicks of its inner box.
 * The other two keep their own state: a press arms them, and the release changes the state through
 * setChecked(), which also swaps the picture. The check box reports only a toggle by mouse, while
 * the radio button reports whenever it is set on, by mouse or from code.
 */
#include "PictureCheckBoxes.h"

#include "common/Styles.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

const char kCheckBoxChecked[] = ":/login/login/login/checked.png";
const char kCheckBoxUnchecked[] = ":/login/login/login/unchecked.png";
const char kRadioChecked[] = ":/settings/login/settings/checked.png";
const char kRadioUnchecked[] = ":/settings/login/settings/unchecked.png";

// The file name of a path written with either kind of separator.
QString fileNameOf(const QString &path)
{
    // lastIndexOf() gives -1 for a separator that is absent, so a bare name comes back whole. In
    // "C:\a/b.png" the separators are at 2 and 4; the larger one counts, and mid(5) gives "b.png".
    const int slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

// ---------------------------------------------------------------- check_picture_box_t

check_picture_box_t::check_picture_box_t(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // All three colour groups are set, so the tile stays white when its window loses focus or the
    // tile is disabled.
    QPalette pal = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(200, 230);

    m_pictureLabel = new QLabel(this);
    m_pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    m_pictureLabel->setFixedSize(200, 200);
    m_captionLabel = new QLabel(this);
    m_captionLabel->setObjectName(QStringLiteral("captionLabel"));
    m_captionLabel->setAlignment(Qt::AlignCenter);
    m_captionLabel->setFixedHeight(20);
    m_checkBox = new QCheckBox(this);
    m_checkBox->setObjectName(QStringLiteral("checkBox"));
    m_checkBox->setFixedWidth(15);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pictureLabel);
    auto *row = new QHBoxLayout;
    row->addSpacing(5);
    row->addWidget(m_checkBox);
    row->addWidget(m_captionLabel);
    layout->addLayout(row);

    // clicked() follows a click, not a call of setChecked(), so an owner can set the box without
    // getting stats_changed() back.
    connect(m_checkBox, &QCheckBox::clicked, this, &check_picture_box_t::stats_changed);
}

bool check_picture_box_t::isChecked() const
{
    return m_checkBox->isChecked();
}

void check_picture_box_t::setChecked(bool checked)
{
    m_checkBox->setChecked(checked);
}

void check_picture_box_t::setCheckBoxHidden(bool hidden)
{
    m_checkBox->setHidden(hidden);
}

// An empty path changes nothing. A path with no file behind it is still remembered, but the
// picture and the caption stay as they were.
void check_picture_box_t::setImagePath(const QString &path)
{
    if (path.isEmpty())
        return;
    // Kept with the platform's separators: owners open the file by this path.
    m_imagePath = QDir::toNativeSeparators(path);
    if (!QFileInfo::exists(path))
        return;
    m_captionLabel->setText(fileNameOf(m_imagePath));
    const QPixmap picture(path);
    // Stretched to the label's size, which the constructor fixes at 200 x 200, so it is right even
    // before the tile is first shown. The proportions of the picture are not kept.
    m_pictureLabel->setPixmap(picture.scaled(m_pictureLabel->size(), Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation));
}

// ---------------------------------------------------------------- CheckBox

CheckBox::CheckBox(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    pictureLabel = new QLabel(this);
    pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    const QPixmap picture(QString::fromLatin1(kCheckBoxUnchecked));
    pictureLabel->setPixmap(picture);
    // A picture that did not load measures 0 x 0, and fixing the label to that would leave no room
    // for a later one.
    if (!picture.isNull())
        pictureLabel->setFixedSize(picture.size());
    textLabel = new QLabel(text, this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    textLabel->setStyleSheet(Styles::smallText("#a0a0a0"));
    layout->addWidget(pictureLabel);
    layout->addWidget(textLabel);
}

// Emits nothing: clicked() comes from the release handler alone.
void CheckBox::setChecked(bool value)
{
    checked = value;
    pictureLabel->setPixmap(QPixmap(QString::fromLatin1(checked ? kCheckBoxChecked : kCheckBoxUnchecked)));
}

void CheckBox::mousePressEvent(QMouseEvent *)
{
    pressed = true;
}

void CheckBox::mouseReleaseEvent(QMouseEvent *)
{
    if (!pressed)
        return;
    // The state changes before the signal, so a slot that reads checked finds the new value. The
    // widget is still used after the signal, so a slot must not delete it directly.
    setChecked(!checked);
    emit clicked(checked);
    pressed = false;
}

// ---------------------------------------------------------------- RadioBtn

RadioBtn::RadioBtn(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    pictureLabel = new QLabel(this);
    pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    const QPixmap picture(QString::fromLatin1(kRadioUnchecked));
    pictureLabel->setPixmap(picture);
    if (!picture.isNull())
        pictureLabel->setFixedSize(picture.size());
    textLabel = new QLabel(text, this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    textLabel->setStyleSheet(Styles::smallText("#252525"));
    layout->addWidget(pictureLabel);
    layout->addWidget(textLabel);
}

// Emits checked() each time it is set on, even if it was on already, and nothing when set off. An
// owner can therefore uncheck the other buttons from its slot without starting a chain of signals.
void RadioBtn::setChecked(bool value)
{
    m_checked = value;
    if (value) {
        pictureLabel->setPixmap(QPixmap(QString::fromLatin1(kRadioChecked)));
        textLabel->setStyleSheet(Styles::smallText("#1c81db"));
        emit checked();
    } else {
        pictureLabel->setPixmap(QPixmap(QString::fromLatin1(kRadioUnchecked)));
        textLabel->setStyleSheet(Styles::smallText("#252525"));
    }
}

void RadioBtn::mousePressEvent(QMouseEvent *)
{
    m_pressed = true;
}

void RadioBtn::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_pressed)
        return;
    // A click only switches on; switching off is left to setChecked(false).
    setChecked(true);
    m_pressed = false;
}
