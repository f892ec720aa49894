/*
 * Shows the printer models as selectable tiles and opens the chosen model's driver link in the
 * browser. A model's index in kModels serves as its tile id, its grid position and the key to its
 * link. A click on a tile goes through ToolBtnGroup::select(), whose signal enables the download
 * button; slotClicked() then asks the group for the selected id, resolves the link and passes it
 * on only if it is a web address.
 */
#include "PrintDriver.h"

#include "common/ClientLog.h"
#include "common/JsonConfig.h"
#include "common/widgets/Tiles.h"
#include "platform/SystemHooks.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

struct Model
{
    const char *picture;
    // Only marked for translation here; the constructor looks the text up with tr() once a tile is
    // built.
    const char *title;
    const char *subtitle;
    const char *key;
};

// The order matters: the row number is also the id given to JsonConfig::defaultPrinterDriverUrl(),
// so moving a row would pair a model with another one's built-in link.
const Model kModels[PrintDriver::kModelCount] = {
    {":/images/tools/printerDriver/V540L.png", QT_TRANSLATE_NOOP("PrintDriver", "新北洋V540L驱动"),
     "V540L", "printer_1_url"},
    {":/images/tools/printerDriver/668E.png", QT_TRANSLATE_NOOP("PrintDriver", "启锐668E驱动"),
     "668E", "printer_2_url"},
    {":/images/tools/printerDriver/HLP106S.png",
     QT_TRANSLATE_NOOP("PrintDriver", "汉印HLP106S驱动"), "HLP106S", "printer_3_url"},
    {":/images/tools/printerDriver/L540H.png", QT_TRANSLATE_NOOP("PrintDriver", "新北洋L540H驱动"),
     "L540H", "printer_4_url"},
    {":/images/tools/printerDriver/GK888.png", QT_TRANSLATE_NOOP("PrintDriver", "斑马GK888驱动"),
     "GK888", "printer_5_url"},
};

} // namespace

void ToolBtnGroup::addButton(RichButton *button, int id)
{
    // Inserting under a taken id would replace the earlier tile in the map while its click stayed
    // connected, leaving it out of every later repaint.
    if (id < 0 || !button || m_buttons.contains(id))
        return;
    button->grouped = true;
    m_buttons.insert(id, button);
    connect(button, &RichButton::clicked, this, [this, button] { select(button); });
}

int ToolBtnGroup::checkedId() const
{
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        if (it.value()->selected)
            return it.key();
    }
    return -1;
}

void ToolBtnGroup::select(RichButton *clicked)
{
    for (RichButton *b : qAsConst(m_buttons)) {
        if (!b->grouped)
            continue;
        // A second click on the selected tile keeps it selected; a click never clears the choice.
        b->selected = b == clicked;
        b->setStyleSheet(b->selected ? QStringLiteral("QWidget{background:#edf6fd;}")
                                     : QStringLiteral("QWidget{background:white;}"));
    }
    // Emitted after the whole loop, so a listener that calls checkedId() already sees the new
    // choice.
    emit selected();
}

PrintDriver::PrintDriver(QWidget *parent) : QWidget(parent)
{
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, Qt::white);
    setPalette(pal);
    // A child widget does not paint its palette's window colour by itself; without this the white
    // set above would not show.
    setAutoFillBackground(true);

    RichButton *tiles[kModelCount];
    for (int id = 0; id < kModelCount; ++id) {
        tiles[id] = new RichButton(QString::fromLatin1(kModels[id].picture), true);
        tiles[id]->titleLabel->setText(tr(kModels[id].title));
        tiles[id]->subtitleLabel->setText(QString::fromLatin1(kModels[id].subtitle));
    }
    auto *grid = new QGridLayout;
    grid->setSpacing(5);
    for (int id = 0; id < kModelCount; ++id)
        grid->addWidget(tiles[id], id / 3, id % 3);
    // Five tiles in rows of three end at row 1, column 1 (id 4), so an empty widget fills the
    // sixth cell.
    grid->addWidget(new QWidget, 1, 2);

    auto *top = new QVBoxLayout;
    top->setSpacing(10);
    top->addWidget(new QLabel(tr("打印机类型")));
    top->addLayout(grid);

    m_downloadButton = new QPushButton(tr("下载"));
    m_downloadButton->setFixedSize(120, 45);
    m_downloadButton->setStyleSheet(QStringLiteral(
        "QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px}"
        "QPushButton:hover{background-color:#1c81db;color:white;}"
        "QPushButton:pressed{border-image: url(:/show_setting/show_setting/hover_bt.png);}"));
    m_downloadButton->setEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addStretch();
    layout->addWidget(m_downloadButton, 0, Qt::AlignCenter);
    layout->addStretch();

    m_group = new ToolBtnGroup(this);
    for (int id = 0; id < kModelCount; ++id)
        m_group->addButton(tiles[id], id);
    connect(m_group, &ToolBtnGroup::selected, this,
            [this] { m_downloadButton->setEnabled(m_group->checkedId() >= 0); });
    connect(m_downloadButton, &QPushButton::clicked, this, &PrintDriver::slotClicked);
}

QString PrintDriver::defaultDriverUrl(int id)
{
    if (id < 0 || id >= kModelCount)
        return QString();
    return JsonConfig::defaultPrinterDriverUrl(id);
}

QString PrintDriver::driverUrl(int id)
{
    if (id < 0 || id >= kModelCount)
        return QString();
    const QJsonValue v = JsonConfig::instance()->value(
        QStringLiteral("tool"), QLatin1String(kModels[id].key), defaultDriverUrl(id));
    // The built-in link stands in only for a missing setting; a configured value of another type
    // gives an empty link, and slotClicked() then opens nothing.
    return v.isString() ? v.toString() : QString();
}

void PrintDriver::slotClicked()
{
    if (!m_group)
        return;
    const int id = m_group->checkedId();
    if (id < 0)
        return;
    const QString link = driverUrl(id);
    if (link.isEmpty())
        return;
    const QUrl url(link, QUrl::TolerantMode);
    // Only web links reach the browser.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
        CLIENT_LOG(QStringLiteral("警告"), LogModule::kToolbox,
                   QStringLiteral("打印驱动链接不是网页地址: %1").arg(url.scheme()));
        return;
    }
    SystemHooks::openUrl(url);
}
