/*
 * Shows the feedback form, sends what was entered and presents the outcome. slotLoadPics()
 * prepares the picture archive, slotSubmit() combines it with the form's texts and posts the
 * request, and then an answer, a network error or the timeout enables the form again.
 * m_unconfirmed carries the doubt about an unanswered request over to the next submission, which
 * then asks before sending. FeedbackResult reports back by signals: success clears the form, a
 * resubmission runs slotSubmit() again. The region tree has to be set before a form is built,
 * because the province list is filled once, in the constructor.
 */
#include "feedbackwdt.h"

#include <QCollator>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "assistance/FeedbackLogic.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/JsonConfig.h"
#include "common/Styles.h"
#include "common/TitleBar.h"
#include "common/message_box.h"
#include "common/widgets/Labels.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"

namespace {

// QLabel recognises the tag as rich text and shows the star in red after the label's text.
const QString kStar = QStringLiteral(" <font color=red>*</font>");
const QString kButtonStyle = QStringLiteral(
    "QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px}"
    "QPushButton:hover{background-color:#1c81db;color:white;}"
    "QPushButton:pressed{background:white;color:#1c81db;}");
const QString kComboStyle =
    QStringLiteral(
        "QComboBox{border:1px solid #e5e5e5;padding:3px 3px 3px 5px;min-width:6em;background:white;}"
        "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;width:15px;"
        "border-left-width:0px;border-top-right-radius:3px;border-bottom-right-radius:3px;}"
        "QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}"
        "QComboBox::down-arrow:on{top:1px;left:1px;}")
    + Styles::comboPopupItems();
const QString kIconPicture = QStringLiteral(":/im_export/im_export/tnt_log.png");

// The result dialog and its text.
constexpr int kResultWidth = 350;
constexpr int kResultHeight = 380;
constexpr int kResultTextWidth = 250;

// Not owned and not copied: the tree must stay alive as long as a form can still look up cities in
// it.
const FeedbackRegionTree *g_regionTree = nullptr;

const FeedbackRegionTree &regionTree()
{
    // Stands in while no tree is set, so callers can iterate and search without a null test; the
    // lists then stay empty.
    static const FeedbackRegionTree empty;
    return g_regionTree ? *g_regionTree : empty;
}

QLabel *rowLabel(const QString &text, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // One width for the labels keeps the fields behind them aligned. Under English (2) it is 145
    // px, the same as the upload button gets there.
    label->setFixedWidth(GlobalData::instance()->language == 2 ? 145 : 80);
    label->setAlignment(alignment);
    return label;
}

// One item per region: the text in the interface language, the region
// table's own name as data. Under English the items follow the names shown
// (the table's order is that of the Chinese names).
void fillRegionList(QComboBox *list, const QStringList &names)
{
    // The pairs are built first and added afterwards, so that sorting moves the shown text and its
    // data together.
    QVector<QPair<QString, QString>> items;
    items.reserve(names.size());
    for (const QString &name : names)
        items.append({feedbackRegionText(name), name});
    if (GlobalData::instance()->language == GlobalData::Language_English) {
        QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
        // Compares the shown names by English collation rules rather than by character codes;
        // equal names keep the table's order.
        std::stable_sort(items.begin(), items.end(), [&collator](const auto &a, const auto &b) {
            return collator.compare(a.first, b.first) < 0;
        });
    }
    for (const auto &item : items)
        list->addItem(item.first, item.second);
}

// The layout is returned without a parent; the caller's addLayout() takes ownership. The widgets
// already belong to the form.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    layout->addSpacing(10);
    return layout;
}

} // namespace

// ------------------------------------------------------------------ text_edit_t

text_edit_t::text_edit_t(QWidget *parent) : QTextEdit(parent)
{
    horizontalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:horizontal{background:#FFFFFF;padding-left:3px;padding-right:3px;padding-top:1px;"
        "padding-bottom:3px;border-top:1px solid #d7d7d7;}"
        "QScrollBar::handle:horizontal{background:#dbdbdb;border-radius:0px;min-height:80px;}"
        "QScrollBar::handle:horizontal:hover{background:#d0d0d0;}"
        "QScrollBar::add-line:horizontal{background:url() center no-repeat;}"
        "QScrollBar::sub-line:horizontal{background:url() center no-repeat;}"));
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{background:#FFFFFF;padding-top:3px;padding-bottom:3px;padding-left:3px;"
        "padding-right:3px;border-left:1px solid #d7d7d7;}"
        "QScrollBar::handle:vertical{background:#dbdbdb;border-radius:0px;min-height:80px;}"
        "QScrollBar::handle:vertical:hover{background:#d0d0d0;}"
        "QScrollBar::add-line:vertical{background:url() center no-repeat;}"
        "QScrollBar::sub-line:vertical{background:url() center no-repeat;}"));
}

// ------------------------------------------------------------------ FeedbackWdt

void FeedbackWdt::setRegionTree(const FeedbackRegionTree *tree)
{
    // Forms that already exist keep the provinces they have, but slot_province_changed() looks up
    // cities in the new tree. A null pointer brings back the empty tree.
    g_regionTree = tree;
}

FeedbackWdt::FeedbackWdt(DatabaseOperator *database, QWidget *parent) : QWidget(parent), m_database(database)
{
    m_host = JsonConfig::instance()->feedbackHostUrl();
    // Has to run before the type list is filled further down, since that loop reads
    // m_exceptionTypes.
    initExceptionTypes();
    const bool english = GlobalData::instance()->language == 2;

    const Qt::Alignment leftCentred = Qt::AlignLeft | Qt::AlignVCenter;
    QLabel *questionLabel = rowLabel(tr("问题描述") + kStar, Qt::AlignLeft | Qt::AlignTop, this);
    QLabel *pictureLabel = rowLabel(tr("问题截图"), leftCentred, this);
    QLabel *contactLabel = rowLabel(tr("联系人") + kStar, leftCentred, this);
    QLabel *phoneLabel = rowLabel(tr("联系电话") + kStar, leftCentred, this);
    QLabel *typeLabel = rowLabel(tr("异常类型") + kStar, leftCentred, this);
    // The type row stays in the layout but is hidden, label and list alike. The list still counts:
    // its current item supplies exceptionType in slotSubmit().
    typeLabel->hide();
    QLabel *emailLabel = rowLabel(tr("邮箱"), leftCentred, this);
    QLabel *cityLabel = rowLabel(tr("所在城市") + kStar, leftCentred, this);

    auto *loadButton = new QPushButton(tr("上传图片"), this);
    loadButton->setObjectName(QStringLiteral("feedbackLoadPictures"));
    loadButton->setFixedSize(english ? 145 : 80, 20);
    loadButton->setStyleSheet(kButtonStyle);
    auto *submitButton = new QPushButton(tr("提交"), this);
    submitButton->setObjectName(QStringLiteral("feedbackSubmit"));
    submitButton->setFixedSize(60, 20);
    submitButton->setStyleSheet(kButtonStyle);

    m_status = new TooltipLabel(this);
    m_status->setObjectName(QStringLiteral("feedbackStatus"));
    m_status->setAlignment(Qt::AlignCenter);

    m_description = new text_edit_t(this);
    m_description->setObjectName(QStringLiteral("feedbackQuestion"));
    m_description->setAlignment(Qt::AlignLeft);
    m_description->setPlaceholderText(tr("请在140个字内描述您遇到的问题！"));
    m_description->setFixedHeight(150);

    m_contact = new QLineEdit(this);
    m_contact->setObjectName(QStringLiteral("feedbackContact"));
    m_contact->setMaxLength(10);
    m_contact->setAlignment(Qt::AlignLeft);
    m_contact->setPlaceholderText(tr("我们怎么称呼您"));

    m_phone = new QLineEdit(this);
    m_phone->setObjectName(QStringLiteral("feedbackPhone"));
    m_phone->setAlignment(Qt::AlignLeft);
    m_phone->setPlaceholderText(tr("请留下您的手机号码"));
    // Accepts 1 to 30 digits, spaces, '/', '+' and '-': "+86 10/123" can be typed, a letter
    // cannot. Clearing the field remains possible, which is why slotSubmit() tests for an empty
    // text itself.
    m_phone->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(^[\\/\\+\\-\\ 0-9]{1,30}$)")), m_phone));

    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("feedbackEmail"));
    m_email->setAlignment(Qt::AlignLeft);
    m_email->setPlaceholderText(tr("请填写你的邮箱"));

    m_exceptionList = new QComboBox(this);
    m_exceptionList->setObjectName(QStringLiteral("feedbackExceptionType"));
    // The key becomes the item's data and is what gets sent, here "3"; the value is the text on
    // screen.
    for (auto it = m_exceptionTypes.cbegin(); it != m_exceptionTypes.cend(); ++it)
        m_exceptionList->addItem(it.value(), it.key());
    m_exceptionList->hide();
    m_provinceList = new QComboBox(this);
    m_provinceList->setObjectName(QStringLiteral("feedbackProvince"));
    // The names shown follow the interface language; the item data (the
    // region table's own name) is what the request sends.
    fillRegionList(m_provinceList, regionTree().keys());
    // Left empty here; slot_province_changed() fills it at the end of the constructor and again on
    // each change of province.
    m_cityList = new QComboBox(this);
    m_cityList->setObjectName(QStringLiteral("feedbackCity"));
    for (QComboBox *list : {m_exceptionList, m_provinceList, m_cityList})
        list->setStyleSheet(kComboStyle);

    m_pictureIcon = new QLabel(this);
    m_pictureIcon->setObjectName(QStringLiteral("feedbackPictureIcon"));
    m_pictureIcon->setFixedWidth(20);
    m_pictureNamesLabel = new QLabel(this);
    m_pictureNamesLabel->setObjectName(QStringLiteral("feedbackPictureNames"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(row({typeLabel, m_exceptionList}));
    layout->addLayout(row({contactLabel, m_contact}));
    layout->addLayout(row({phoneLabel, m_phone}));
    layout->addLayout(row({emailLabel, m_email}));
    layout->addLayout(row({cityLabel, m_provinceList, m_cityList}));
    layout->addLayout(row({pictureLabel, loadButton, m_pictureIcon, m_pictureNamesLabel}));
    layout->addLayout(row({questionLabel, m_description}));
    layout->addWidget(submitButton, 0, Qt::AlignHCenter);
    layout->addWidget(m_status, 0, Qt::AlignHCenter);
    layout->addStretch();

    // One request object serves each submission of this form, so its signals are connected once,
    // below.
    m_request = new HttpCommObject(this);
    // Empty and malformed bodies are judged (and logged) here.
    m_request->setDeliverMalformedBodies(true);
    // The timer repeats by default, so the handlers of the answer, the error and the timeout each
    // stop it.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("feedbackTimer"));
    m_timer->setInterval(JsonConfig::instance()->feedbackTimeout());

    // The form opens on Beijing (the shipped table names it 北京市) with its
    // cities, so that what it sends is what the clerk sees.
    int beijing = m_provinceList->findData(QStringLiteral("北京市"));
    if (beijing < 0)
        beijing = m_provinceList->findData(QStringLiteral("北京"));
    if (beijing >= 0)
        m_provinceList->setCurrentIndex(beijing);
    // Called directly because the change signal is not connected yet, and selecting the index that
    // is already current would not emit it anyway. With an empty tree the name is "" and the call
    // changes nothing.
    slot_province_changed(m_provinceList->currentData().toString());

    connect(loadButton, &QPushButton::clicked, this, &FeedbackWdt::slotLoadPics);
    connect(submitButton, &QPushButton::clicked, this, &FeedbackWdt::slotSubmit);
    connect(m_description, &text_edit_t::insert_picture, this, &FeedbackWdt::slot_insert_picture);
    // Looks the province up by its item data, not by the shown text: under English the list may
    // show a translated name that is no key of the tree. Index -1 gives an empty name, which the
    // slot ignores.
    connect(m_provinceList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { slot_province_changed(m_provinceList->itemData(index).toString()); });
    connect(m_request, &HttpCommObject::netWorkError, this, &FeedbackWdt::slotNetWorkError);
    connect(m_request, &HttpCommObject::finishedNetWork, this, &FeedbackWdt::slotFinishedNetWork);
    connect(m_timer, &QTimer::timeout, this, &FeedbackWdt::onTimeout);
}

void FeedbackWdt::initExceptionTypes()
{
    m_exceptionTypes.clear();
    // The key is the code sent to the service, the translated value just its label.
    m_exceptionTypes.insert(QStringLiteral("3"), tr("新需求"));
}

void FeedbackWdt::slot_province_changed(const QString &province)
{
    const auto it = regionTree().constFind(province);
    // An unknown province leaves the city list as it was.
    if (it == regionTree().cend())
        return;
    // Without this the new cities would be appended to those of the previous province. Filling the
    // emptied list makes its first item current, so a city is selected right away.
    m_cityList->clear();
    fillRegionList(m_cityList, it->keys());
}

void FeedbackWdt::slotLoadPics()
{
    // The earlier choice is dropped before the dialog opens, so a cancelled or refused choice
    // cannot send old pictures.
    m_archive.clear();
    m_pictureNames.clear();
    const QStringList paths =
        FileDialogs::getOpenFileNames(this, tr("请选择图片"), QStringLiteral("./"), QStringLiteral("png(*.png)"));
    if (paths.size() > kFeedbackMaxPictures) {
        m_pictureNamesLabel->setText(tr("图片不超过15张!"));
        m_pictureNamesLabel->setStyleSheet(QStringLiteral("QLabel{color:red;}"));
        return;
    }
    if (paths.isEmpty())
        return;
    const PictureChoice choice = checkPictureChoice(paths);
    // Set even when the choice is refused below; m_archive is still empty then, so "pictures" goes
    // out as "".
    m_pictureNames = choice.names;
    if (!choice.refusal.isEmpty()) {
        m_pictureNamesLabel->setText(choice.refusal);
        m_pictureNamesLabel->setStyleSheet(QStringLiteral("QLabel{color:red;}"));
        return;
    }
    setEnabled(false);
    m_timer->start();
    // Runs on the GUI thread and returns when the archive is complete. The bytes wait in m_archive
    // until slotSubmit() copies them, so later changes to the picture files do not affect what is
    // sent.
    m_archive = zipPictureFiles(paths);
    setEnabled(true);
    m_timer->stop();
    // Both are tested because an archive without entries still has bytes: if no path was a regular
    // file, the names are empty but the archive is not.
    if (m_pictureNames.isEmpty() || m_archive.isEmpty())
        return;
    m_pictureIcon->setPixmap(QPixmap(kIconPicture));
    const QString names = m_pictureNames.join(QLatin1Char(';'));
    // Shortens just the display, to the label's present width: "a.png;b.png" may end in an
    // ellipsis while m_pictureNames keeps the full names.
    m_pictureNamesLabel->setText(QFontMetrics(font()).elidedText(names, Qt::ElideRight, m_pictureNamesLabel->width()));
    m_pictureNamesLabel->setToolTip(QString());
    m_pictureNamesLabel->setStyleSheet(QStringLiteral("QLabel{color:green;}"));
    m_pictureNamesLabel->setWordWrap(false);
}

// Also the target of FeedbackResult::resubmit. It reads the fields afresh each time, so a
// resubmission sends what the form holds at that moment.
void FeedbackWdt::slotSubmit()
{
    FeedbackFields fields;
    fields.question = m_description->toPlainText();
    fields.contacts = m_contact->text();
    fields.contactsPhone = m_phone->text();
    // Checked before the question about sending again, so an incomplete form never gets that far.
    if (fields.question.isEmpty() || fields.contacts.isEmpty() || fields.contactsPhone.isEmpty()) {
        m_status->showMessage(tr("全部不能为空!"), true);
        return;
    }
    // The item data holds the region table's own name: a list showing "Beijing" sends 北京市.
    fields.city = m_cityList->currentData().toString();
    fields.email = m_email->text();
    fields.exceptionType = m_exceptionList->currentData().toString();
    fields.province = m_provinceList->currentData().toString();
    if (!m_pictureNames.isEmpty())
        fields.archive = m_archive;
    // A feedback whose answer never came or could not be read may have
    // reached the service: sending it again is the clerk's choice, and Enter
    // sends nothing.
    if (m_unconfirmed
        && message_box::question(this, tr("提示"),
                                 tr("上次提交的反馈未得到服务器确认，可能已经提交。确定要再次提交吗？"),
                                 tr("取消"), tr("确定"), message_box::Default::Cancel)
               != 1)
        return;
    // Without a database or a current user the creator stays empty and the feedback is still sent.
    sUserInfo user;
    if (m_database && m_database->loadCurrentUser(user))
        fields.creator = user.userId;
    m_request->sendRequest(m_host + requestPath(), buildFeedbackBody(fields), true, true);
    // Blocks a second submission while this one is pending. slotFinishedNetWork(),
    // slotNetWorkError() and onTimeout() are the ways back, so each of them must enable the form.
    setEnabled(false);
    m_timer->start();
}

void FeedbackWdt::onTimeout()
{
    // Stopped first, otherwise the repeating timer would report the same timeout again after
    // another interval.
    m_timer->stop();
    setEnabled(true);
    // The request goes on: its answer may still come.
    m_unconfirmed = true;
    m_status->showMessage(tr("超时!"), true);
}

void FeedbackWdt::slotNetWorkError(const QString &text)
{
    // The detailed error text goes to the log; the user sees the fixed message below.
    CLIENT_LOG(LogLevel::kError, LogModule::kHelp, QStringLiteral("网络异常，") + text);
    setEnabled(true);
    m_timer->stop();
    // The service may have taken the feedback before its answer was lost.
    m_unconfirmed = true;
    m_status->showMessage(tr("网络连接失败!"), true);
}

// May also run after onTimeout(), when a late answer arrives. Enabling the form and stopping the
// timer again does no harm then, and a readable answer takes back the doubt the timeout had set.
void FeedbackWdt::slotFinishedNetWork(const QByteArray &body)
{
    setEnabled(true);
    m_timer->stop();
    const FeedbackReply reply = readFeedbackReply(body);
    // An answer that says what became of the feedback settles it.
    m_unconfirmed = reply.kind == FeedbackReply::Malformed;
    switch (reply.kind) {
    case FeedbackReply::Malformed:
        // For this kind the text is meant for the log, so the user gets a general message instead.
        CLIENT_LOG(LogLevel::kError, LogModule::kHelp, reply.text);
        message_box::information(this, tr("提示"),
                                 tr("服务器的应答无法识别，反馈可能已经提交，请勿重复提交。"),
                                 tr("确定"));
        break;
    case FeedbackReply::Success:
        showResult(true);
        break;
    case FeedbackReply::FailureMessage:
        // The service's own message is shown unchanged; showResult(false) serves the failures that
        // came without one.
        m_status->showMessage(reply.text, true);
        break;
    case FeedbackReply::FailureDialog:
        showResult(false);
        break;
    }
}

void FeedbackWdt::showResult(bool success)
{
    // exec() blocks until the dialog closes, so the object can live on the stack. Its signals
    // reach the form during that time, before this method returns.
    FeedbackResult result(success, this);
    result.exec();
}

// Runs on the dialog's successed signal and empties the texts and the picture choice. Province,
// city and type keep their selection for the next feedback.
void FeedbackWdt::slotSuccessed()
{
    m_description->clear();
    m_contact->clear();
    m_phone->clear();
    m_email->clear();
    m_pictureNamesLabel->clear();
    m_pictureNames.clear();
    m_archive.clear();
    m_pictureIcon->setPixmap(QPixmap());
}

void FeedbackWdt::slot_insert_picture()
{
    const QString path = FileDialogs::getOpenFileName(this, tr("选择图片"), GlobalData::instance()->lastDirectory(),
                                                      tr("图片文件 (*.png)"));
    if (path.isEmpty())
        return;
    // An empty result means there is nothing to embed, so the text stays as it is.
    const QByteArray base64 = imageFileToBase64(path, "PNG");
    if (base64.isEmpty())
        return;
    // The picture is embedded as base64 data, so the document does not depend on the file's path.
    // textCursor() returns a copy, but inserting through it changes the editor's document.
    m_description->textCursor().insertHtml(QStringLiteral("<img src=\"data:image/png;base64,")
                                           + QString::fromLatin1(base64) + QStringLiteral("\"/>"));
}

// --------------------------------------------------------------- FeedbackResult

FeedbackResult::FeedbackResult(bool success, FeedbackWdt *form) : QDialog(form)
{
    setObjectName(QStringLiteral("feedbackResult"));
    // Without the system frame the dialog has no title or border of its own: the TitleBar below
    // and paintEvent() supply them.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *titleBar = new TitleBar(QStringLiteral(":/images/feedback/feedback.png"),
                                  success ? tr("反馈成功") : tr("反馈失败"), this);
    titleBar->setBackgroundColor(QColor(28, 129, 219));
    titleBar->hideMinMaxButtons();
    titleBar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                  QStringLiteral(":/show_setting/show_setting/close.png"));

    auto *picture = new QLabel(this);
    picture->setPixmap(QPixmap(success ? QStringLiteral(":/images/feedback/successed.png")
                                       : QStringLiteral(":/images/feedback/error.png")));
    auto *text = new QLabel(success ? tr("非常感谢您的反馈，我们将在2个工作日内联系你解决问题！")
                                    : tr("服务器忙，请稍后再试。"),
                            this);
    text->setObjectName(QStringLiteral("feedbackResultText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // The text wraps in the middle 250 px of the dialog's width, in a row
    // that spans the dialog: the height the layout gives the row is the one
    // the text needs at that width.
    auto *textRow = new QHBoxLayout;
    // (350 - 250) / 2 leaves a margin of 50 px on either side.
    textRow->setContentsMargins((kResultWidth - kResultTextWidth) / 2, 0,
                                (kResultWidth - kResultTextWidth) / 2, 0);
    textRow->addWidget(text);

    auto *first = new QPushButton(success ? tr("完成") : tr("返回"), this);
    first->setObjectName(QStringLiteral("feedbackResultFirst"));
    auto *second = new QPushButton(tr("重新提交"), this);
    second->setObjectName(QStringLiteral("feedbackResultResubmit"));
    // A hidden button takes no room in the layout, so on success the first button stands centred
    // alone.
    second->setVisible(!success);
    // This image gives just the size; the style sheet below draws hover_bt.png, stretched to it.
    const QSize buttonSize = QPixmap(QStringLiteral(":/show_setting/show_setting/gray_bt.png")).size();
    for (QPushButton *button : {first, second}) {
        button->setFixedSize(buttonSize);
        button->setStyleSheet(
            QStringLiteral("QPushButton{ border-image: url(:/show_setting/show_setting/hover_bt.png);color: white;}"
                           "QPushButton:hover{ border-image: url(:/show_setting/show_setting/hover_bt.png);}"));
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addStretch();
    buttons->addWidget(first);
    buttons->addWidget(second);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(15);
    layout->addWidget(titleBar);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addLayout(textRow);
    layout->addStretch();
    layout->addLayout(buttons);
    layout->addSpacing(10);
    layout->addStretch();
    // 350 x 380, taller when the text needs more lines (English).
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(kResultWidth)
                                                   : layout->totalSizeHint().height();
    // The larger height wins: a need of 300 px gives 350 x 380, a need of 420 gives 350 x 420.
    setFixedSize(kResultWidth, std::max(kResultHeight, needed));

    // On success the first button leads to clearing the form. On failure it just closes the
    // dialog, leaving the entries in place for a later attempt, and the second button sends them
    // again.
    if (success) {
        connect(first, &QPushButton::clicked, this, &FeedbackResult::slotSuccessed);
        connect(this, &FeedbackResult::successed, form, &FeedbackWdt::slotSuccessed);
    } else {
        connect(first, &QPushButton::clicked, this, &QDialog::close);
        connect(second, &QPushButton::clicked, this, &FeedbackResult::slotResubmit);
        connect(this, &FeedbackResult::resubmit, form, &FeedbackWdt::slotSubmit);
    }
}

void FeedbackResult::slotSuccessed()
{
    // The connection is direct, so the form is already cleared when the dialog closes.
    emit successed();
    close();
}

void FeedbackResult::slotResubmit()
{
    // Closing first takes the dialog off the screen before slotSubmit() runs. That slot is called
    // directly by the signal, so it finishes before exec() in showResult() returns.
    close();
    emit resubmit();
}

void FeedbackResult::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::gray, 1));
    // The outline drawn with a 1 px pen spans the given width plus one pixel: in a 350 x 380
    // dialog it runs from 1 to 349 across and from 1 to 379 down, so its right and bottom edges
    // stay visible.
    painter.drawRect(1, 1, width() - 2, height() - 2);
    QDialog::paintEvent(event);
}
