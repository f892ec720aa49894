/*
 * Shows the proxy choice and the fields of the user's own proxy, and moves them between the
 * widgets and the system settings record. The constructor builds the widgets and then loads the
 * stored record into them, which also applies it through ProxySettings. A radio button's signal
 * sets m_choice, clears the other buttons and enables the fields for the own proxy only. Saving
 * starts from the stored record, writes the choice over it, applies it, and emits w_close() once
 * the record is stored.
 */
#include "CommunicationWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ProxySettings.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/PictureCheckBoxes.h"
#include "database/DatabaseOperator.h"
#include "database/SystemFileError.h"

CommunicationWidget::CommunicationWidget(DatabaseOperator *database, QWidget *parent)
    : QWidget(parent), m_database(database)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QFont base = font();
    base.setPixelSize(12);
    setFont(base);

    // The position in this array is the stored proxy_type: 0 for no proxy, 1 for the system's, 2
    // for the user's own. Reordering the names would change the meaning of settings already saved.
    const QString names[3] = {tr("不使用代理"), tr("使用IE代理"), tr("自定义代理")};
    auto *choiceRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_choices[i] = new RadioBtn(names[i], this);
        m_choices[i]->setObjectName(QStringLiteral("proxyChoice%1").arg(i));
        choiceRow->addWidget(m_choices[i]);
        connect(m_choices[i], &RadioBtn::checked, this, &CommunicationWidget::slot_RadioBtnClicked);
    }
    choiceRow->addStretch();

    m_kind = new BaseComboBox(this);
    m_kind->setObjectName(QStringLiteral("proxyKind"));
    m_kind->setFixedSize(100, 30);
    // The item's index is what OnSave() stores as proxy_name, 0 for HTTP and 1 for SOCKS5, so the
    // order of the two items must stay.
    m_kind->addItem(tr("HTTP代理"));
    m_kind->addItem(tr("SOCK5代理"));
    m_kind->setCurrentIndex(0);

    auto edit = [this](const QString &name) {
        auto *line = new QLineEdit(this);
        line->setObjectName(name);
        line->setFixedSize(136, 28);
        line->setStyleSheet(QStringLiteral("height:29px; border:1px solid #eaeaea;"));
        return line;
    };
    m_server = edit(QStringLiteral("proxyServer"));
    m_port = edit(QStringLiteral("proxyPort"));
    m_user = edit(QStringLiteral("proxyUser"));
    m_password = edit(QStringLiteral("proxyPassword"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("服务器"), this), 0, 0);
    grid->addWidget(m_server, 0, 1);
    grid->addWidget(new QLabel(tr("端口"), this), 0, 2);
    grid->addWidget(m_port, 0, 3);
    grid->addWidget(new QLabel(tr("用户名"), this), 1, 0);
    grid->addWidget(m_user, 1, 1);
    grid->addWidget(new QLabel(tr("密码"), this), 1, 2);
    grid->addWidget(m_password, 1, 3);

    m_save = new QPushButton(tr("保存"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setFlat(true);
    m_save->setFixedSize(150, 30);
    m_save->setStyleSheet(Styles::filledButton());
    connect(m_save, &QPushButton::clicked, this, &CommunicationWidget::OnSave);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choiceRow);
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(m_kind);
    kindRow->addStretch();
    layout->addLayout(kindRow);
    layout->addSpacing(30);
    layout->addLayout(grid);
    layout->addSpacing(80);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_save);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    layout->addStretch();

    // The first choice and disabled fields are the state when nothing can be loaded.
    // loadSettings() comes last because it fills widgets that must all exist by then.
    m_choices[0]->setChecked(true);
    setFieldsEnabled(false);
    loadSettings();
}

// Only switches input on or off; the texts stay in disabled fields and are there again when the
// own proxy is chosen.
void CommunicationWidget::setFieldsEnabled(bool on)
{
    m_kind->setEnabled(on);
    m_server->setEnabled(on);
    m_port->setEnabled(on);
    m_user->setEnabled(on);
    m_password->setEnabled(on);
}

// Fills the page from the stored record and puts that proxy into force. Without a database, or
// when the load fails, the widgets and the proxy in use stay as they are.
void CommunicationWidget::loadSettings()
{
    SysSettingsRecord record;
    if (!m_database || !m_database->loadSysSettings(record))
        return;
    // The stored proxy fields are shown whatever the choice, so that choosing
    // the own proxy again and saving does not replace them with empty texts.
    m_server->setText(record.server_name);
    m_port->setText(record.port_id);
    m_user->setText(record.server_user_name);
    m_password->setText(record.server_user_pwd);
    // The text is read as a number: "0", an empty text and anything that is no number select HTTP,
    // any other number SOCKS5.
    m_kind->setCurrentIndex(record.proxy_name.toInt() == 0 ? 0 : 1);
    // "0" or an unknown type checks nothing here, so after construction the first button stays
    // chosen.
    if (record.proxy_type == QLatin1String("1"))
        m_choices[1]->setChecked(true);
    else if (record.proxy_type == QLatin1String("2"))
        m_choices[2]->setChecked(true);
    ProxySettings::apply(record);
}

// Finds the button through sender(), so it works only as a slot: called directly, it matches no
// button and returns without a change.
void CommunicationWidget::slot_RadioBtnClicked()
{
    int index = -1;
    for (int i = 0; i < 3; ++i)
        if (sender() == m_choices[i])
            index = i;
    if (index < 0)
        return;
    // The one place where m_choice changes. OnSave() and choice() read it rather than the buttons.
    m_choice = index;
    for (int i = 0; i < 3; ++i)
        if (i != index)
            m_choices[i]->setChecked(false);
    setFieldsEnabled(index == 2);
}

void CommunicationWidget::OnSave()
{
    // The record is loaded again before it is changed, so that settings this page does not show
    // are written back with their stored values.
    SysSettingsRecord record;
    if (m_database)
        m_database->loadSysSettings(record);
    record.proxy_type = QString::number(m_choice);
    // The proxy fields are taken over only for the own proxy. Saving choice 0 or 1 keeps the
    // stored server, port, user and password for a later return to choice 2.
    if (m_choice == 2) {
        record.server_name = m_server->text();
        record.port_id = m_port->text();
        record.server_user_name = m_user->text();
        record.server_user_pwd = m_password->text();
        record.proxy_name = QString::number(m_kind->currentIndex());
    }
    // Applied before the save is tried, so the new choice is put into use even if storing it
    // fails. In that case the message appears and w_close() is not emitted.
    ProxySettings::apply(record);
    if (m_database && m_database->saveSysSettings(record)) {
        emit w_close();
        return;
    }
    message_box::information(
        this, tr("设置"),
        DatabaseOperator::refusalText(tr("设置失败！"), systemFileWriteError(m_database)),
        tr("确认"));
}
