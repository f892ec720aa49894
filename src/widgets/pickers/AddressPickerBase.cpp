/*
 * Runs the window, paging and searching that the picker dialogs share. A subclass calls
 * buildWindow() first, because the widget pointers are null until then, connects the signals it
 * needs and then calls openFirstPage(). openFirstPage() and runSearch() set m_filter, and
 * loadPage() reads one page with it, so turning or reloading pages keeps the search. Each load
 * ends with the captions and the virtual pageLoaded(), in that order. Without a database the table
 * is cleared and the entry count is taken as 0.
 */
#include "AddressPickerBase.h"

#include "receiver_table_model.h"

#include "common/QKXWidgetTitleBar.h"
#include "common/Styles.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "common/widgets/TabAndPopup.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Not owned: nothing here deletes it, so whoever sets it must keep the object alive as long as
// pickers use it.
DatabaseOperator *g_addressBookDatabase = nullptr;

const QString kHeaderStyle = QStringLiteral(
    "QHeaderView::section{background-color: #eaeaea;border: 0px solid white;color: black;"
    "min-height: 30px;min-width: 32px;padding-left:0px;}"
    "QHeaderView{background-color: #eaeaea;font:bold 12px;}");

const QString kComboStyle =
    QStringLiteral("QComboBox{border:none;background:white;padding-left:5px;}"
                   "QComboBox::drop-down{border:none;width:20px;}"
                   "QComboBox::down-arrow{image:url(:/images/main/down_arrow_gray.png);}")
    + Styles::comboPopupItems();

} // namespace

DatabaseOperator *addressBookDatabase()
{
    return g_addressBookDatabase;
}

void setAddressBookDatabase(DatabaseOperator *database)
{
    g_addressBookDatabase = database;
}

// The database is chosen once, here, so a later setAddressBookDatabase() does not reach a picker
// that already exists. Loading is left to the subclass constructor, since a virtual call made
// during this one would not reach the subclass's pageLoaded().
AddressPickerBase::AddressPickerBase(int addressType, DatabaseOperator *database, QWidget *parent)
    : QDialog(parent)
    , m_database(database ? database : addressBookDatabase())
    , m_addressType(addressType)
{
}

// Adds the parts from top to bottom, so the order of the addWidget() calls is the order on screen.
// Call it once per dialog: it installs the dialog's layout and sets the part pointers.
void AddressPickerBase::buildWindow(const QString &title, const QString &picture,
                                    const QList<FieldChoice> &fields, const QString &placeholder,
                                    const QString &searchText, const QStringList &captions,
                                    QWidget *extraRow)
{
    setFixedSize(773, 670);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    m_captions = captions;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 15);

    auto *titleBar = new QKXWidgetTitleBar(title, picture, this);
    titleBar->setObjectName(QStringLiteral("pickerTitleBar"));
    connect(titleBar, &QKXWidgetTitleBar::closeSig, this, &QDialog::close);
    m_titleBar = titleBar;
    layout->addWidget(titleBar);

    auto *searchWidget = new QWidget(this);
    searchWidget->setObjectName(QStringLiteral("searchwidget"));
    searchWidget->setMinimumHeight(60);
    searchWidget->setAttribute(Qt::WA_StyledBackground, true);
    searchWidget->setStyleSheet(
        QStringLiteral("QWidget#searchwidget{background:rgb(238,238,238);}"));
    auto *searchRow = new QHBoxLayout(searchWidget);
    m_fieldCombo = new BaseComboBox(searchWidget);
    m_fieldCombo->setObjectName(QStringLiteral("fieldCombo"));
    m_fieldCombo->setMinimumHeight(30);
    m_fieldCombo->setStyleSheet(kComboStyle);
    // The column name travels as item data; runSearch() reads it back from there, so the shown
    // text can be translated freely.
    for (const FieldChoice &choice : fields)
        m_fieldCombo->addItem(choice.first, choice.second);
    m_keywordEdit = new QLineEdit(searchWidget);
    m_keywordEdit->setObjectName(QStringLiteral("keywordEdit"));
    m_keywordEdit->setMinimumSize(280, 30);
    m_keywordEdit->setStyleSheet(QStringLiteral("QLineEdit{border:none}"));
    m_keywordEdit->setPlaceholderText(placeholder);
    m_searchButton = new QPushButton(searchText, searchWidget);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setDefault(true);
    m_searchButton->setMinimumSize(100, 30);
    m_searchButton->setStyleSheet(Styles::outlineButtonPressedPicture());
    searchRow->addWidget(m_fieldCombo);
    searchRow->addWidget(m_keywordEdit);
    searchRow->addWidget(m_searchButton);
    searchRow->addStretch();
    layout->addWidget(searchWidget);

    m_table = new XTableView(this);
    m_table->setObjectName(QStringLiteral("pickerTable"));
    m_table->setMinimumHeight(360);
    m_table->setSortingEnabled(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model = new receiver_table_model(this);
    m_table->setModel(m_model);
    m_table->horizontalHeader()->setStyleSheet(kHeaderStyle);
    layout->addWidget(m_table);

    // The layout gives the row to this dialog as its parent, which then deletes it.
    if (extraRow)
        layout->addWidget(extraRow);

    m_pager = new PageJumper(this);
    m_pager->setObjectName(QStringLiteral("pager"));
    auto *pagerRow = new PagerRow(nullptr, m_pager, this);
    pagerRow->setObjectName(QStringLiteral("pagerRow"));
    layout->addWidget(pagerRow);

    auto *buttonWidget = new QWidget(this);
    buttonWidget->setMaximumHeight(50);
    auto *buttonRow = new QHBoxLayout(buttonWidget);
    m_backButton = new QPushButton(tr("返回"), buttonWidget);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_confirmButton = new QPushButton(tr("确定"), buttonWidget);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    for (QPushButton *button : {m_backButton, m_confirmButton}) {
        button->setMinimumSize(128, 38);
        // An auto-default button becomes the default when it gets the focus; switching that off
        // leaves the search button as the default.
        button->setAutoDefault(false);
        button->setStyleSheet(Styles::outlineButton());
    }
    buttonRow->addStretch();
    buttonRow->addWidget(m_backButton);
    buttonRow->addWidget(m_confirmButton);
    buttonRow->addStretch();
    layout->addWidget(buttonWidget);

    // The confirm button, the search button and the pager get no connection here; the subclass
    // decides what they do.
    connect(m_backButton, &QPushButton::clicked, this, &QDialog::close);
}

void AddressPickerBase::applyCaptions()
{
    // The second bound covers a model with fewer columns than captions, such as one that was just
    // cleared.
    for (int i = 0; i < m_captions.size() && i < m_model->columnCount(); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, m_captions.at(i));
}

void AddressPickerBase::loadPage(int index)
{
    if (m_database)
        m_model->loadQuery(m_database->addressPickPage(m_addressType, m_filter, index));
    else
        m_model->clear();
    // Has to follow the load, because the number of columns that can take a caption comes from the
    // model's current content.
    applyCaptions();
    // Stored before pageLoaded(), so an override that asks for pageIndex() gets the new page.
    m_pageIndex = index;
    pageLoaded();
}

void AddressPickerBase::openFirstPage()
{
    m_filter = DatabaseOperator::AddressPickFilter();
    loadPage(0);
    m_pager->setTotalPages(1);
    const int count = m_database ? m_database->addressPickCount(m_addressType, m_filter) : 0;
    m_pager->setTotalPages(uint(DatabaseOperator::addressPickPages(count)));
}

void AddressPickerBase::runSearch()
{
    // While this is set, keyPressEvent() does not turn Return into another click on the search
    // button.
    m_searchRunning = true;
    // The filter is replaced before counting, so the page count and the page loaded below belong
    // to the same search.
    m_filter = DatabaseOperator::addressPickFilter(m_fieldCombo->currentData().toString(),
                                                   m_keywordEdit->text());
    const int count = m_database ? m_database->addressPickCount(m_addressType, m_filter) : 0;
    m_pager->setTotalPages(uint(DatabaseOperator::addressPickPages(count)));
    m_pager->setCurrentPage(0);
    loadPage(0);
    m_searchRunning = false;
}

bool AddressPickerBase::showPage(uint index)
{
    // Pages count from 0: with three pages, 0 to 2 are accepted and 3 is refused. The page shown
    // and m_pageIndex then stay as they were.
    if (index >= m_pager->totalPages())
        return false;
    loadPage(int(index));
    return true;
}

void AddressPickerBase::reloadPage()
{
    // Keeps both filter and page, so a changed tick shows up without moving the user elsewhere in
    // the list.
    loadPage(m_pageIndex);
}

void AddressPickerBase::showTipAbove(QPushButton *button, const QString &text)
{
    // The tip's point is one button height above the button's top left corner: a 38 pixel button
    // at y 600 gives y 562.
    QPoint corner = button->mapToGlobal(QPoint(0, 0));
    corner.ry() -= button->height();
    QToolTip::showText(corner, text, button);
}

void AddressPickerBase::keyPressEvent(QKeyEvent *event)
{
    // The line edit passes Return on to its parents, which is how it arrives here. Clicking the
    // button, rather than calling runSearch(), takes the same path as the mouse through the
    // subclass's slot.
    if (m_keywordEdit->hasFocus()
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_searchRunning)
        m_searchButton->click();
    // The plain widget handling, not the dialog's: Escape keeps the picker open.
    QWidget::keyPressEvent(event);
}

void AddressPickerBase::mousePressEvent(QMouseEvent *event)
{
    // The title bar is a direct child, so its geometry and the event position are both in dialog
    // coordinates and can be compared as they are.
    if (event->button() == Qt::LeftButton && m_titleBar
        && m_titleBar->geometry().contains(event->pos())) {
        m_dragging = true;
        m_pressPos = event->pos();
    }
    QDialog::mousePressEvent(event);
}

void AddressPickerBase::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && event->buttons() != Qt::NoButton) {
        // The window has no frame, so its position is the cursor minus the point where it was
        // grabbed: grabbed at (100, 20) with the cursor now at (500, 300), it moves to (400, 280).
        move(event->globalPos() - m_pressPos);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void AddressPickerBase::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void AddressPickerBase::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(Qt::gray);
    // A pen one pixel wide draws the right and bottom edges at x + width and y + height. In the
    // 773 x 670 window they fall on 771 and 668, one pixel inside the border like the left and top
    // edges.
    painter.drawRect(1, 1, width() - 3, height() - 3);
    QDialog::paintEvent(event);
}
