/*
 * Widgets that show an address table: a header with a tick box in section 0, a status line with
 * counts, and a view joining a table to one of two models and to its delegates. init() builds the
 * table on a row model fed by loadRows(); setupAddressTable() builds it on an AddressModel
 * instead, and the methods that need a row model then do nothing. One of the two has to run before
 * columns are configured, since the column methods return while there is no table. A click on the
 * header's tick box leaves as checkStatus, which the row table handles here and the address table
 * passes on as allClicked.
 */
#include "AddressBookView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSqlQueryModel>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include "AddressBookModel.h"
#include "common/widgets/HeaderFit.h"
#include "common/GlobalData.h"
#include "common/widgets/TabAndPopup.h"
#include "database/DatabaseOperator.h"

namespace {
const char *const kCheckPicture = ":/show_setting/show_setting/check.png";
const char *const kUncheckPicture = ":/show_setting/show_setting/uncheck.png";
} // namespace

// ---------------------------------------------------------------- AddressBookHeaderview

AddressBookHeaderview::AddressBookHeaderview(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
    , m_checkPicture(QString::fromLatin1(kCheckPicture))
    , m_uncheckPicture(QString::fromLatin1(kUncheckPicture))
{
    setStyleSheet(QStringLiteral(
        "QHeaderView::section{background-color: #eaeaea;border: 0px solid white;color: black;min-height: "
        "40px;min-width: 32px;padding-left:5px;}QHeaderView{background-color: #eaeaea;font:bold 12px;}"));
    setSectionsClickable(true);
    setStretchLastSection(true);
    // Sections that can't be moved keep the tick box of logical section 0 at the left edge, and
    // the fixed column numbers used below in step with what is seen.
    setSectionsMovable(false);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Changes the picture without emitting checkStatus, so the tick can follow the state of the rows
// without setting all of them again. A disabled header ignores the call.
void AddressBookHeaderview::setChecked(bool checked)
{
    if (isEnabled() && checked != m_checked) {
        m_checked = checked;
        updateSection(0);
    }
}

// A press on section 0 flips the tick and ends here: the base class doesn't see it and so starts
// no section click or resize there. m_checked changes before the signal, so a slot that calls
// setChecked() has the last word.
void AddressBookHeaderview::mousePressEvent(QMouseEvent *event)
{
    if (isEnabled() && logicalIndexAt(event->pos()) == 0) {
        m_checked = !m_checked;
        updateSection(0);
        emit checkStatus(m_checked);
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void AddressBookHeaderview::mouseReleaseEvent(QMouseEvent *event)
{
    if (isEnabled() && logicalIndexAt(event->pos()) == 0)
        return;
    QHeaderView::mouseReleaseEvent(event);
}

// Section 0 returns early and so has no separator; the other sections get one at their left edge
// after their own content.
void AddressBookHeaderview::paintSection(QPainter *painter, const QRect &rect,
                                         int logicalIndex) const
{
    if (logicalIndex == 0) {
        painter->save();
        painter->fillRect(rect, QColor(0xea, 0xea, 0xea));
        QStyleOptionButton option;
        // Centres a 20 by 20 box. For a section 50 wide and 40 high at 0,0 the centre is 24,19, so
        // the box starts at 14,9.
        option.rect = QRect(rect.center().x() - 10, rect.center().y() - 10, 20, 20);
        option.icon = QIcon(m_checked ? m_checkPicture : m_uncheckPicture);
        option.iconSize = QSize(20, 20);
        option.state = isEnabled() ? QStyle::State_Enabled : QStyle::State_None;
        style()->drawControl(QStyle::CE_PushButtonLabel, &option, painter);
        painter->restore();
        return;
    }
    // The operation column gets a fixed title, whatever the model's header says. Testing for the
    // last section alone isn't enough: setAddressColumns() hides column 13, which leaves 12 as the
    // one seen at the end. In a table of 10 columns the second test matches section 9.
    if (logicalIndex == 12 || logicalIndex == count() - 1) {
        painter->save();
        painter->fillRect(rect, QColor(0xea, 0xea, 0xea));
        QFont font = painter->font();
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(QApplication::palette().color(QPalette::WindowText));
        painter->drawText(rect, Qt::AlignCenter, tr("操作"));
        painter->restore();
    } else {
        QHeaderView::paintSection(painter, rect, logicalIndex);
    }
    painter->save();
    painter->setPen(QColor(Qt::lightGray));
    // Shorter than the section on purpose of the two offsets: with a top of 0 and a bottom of 39
    // the line runs from 12 to 28.
    painter->drawLine(rect.left(), rect.top() + 12, rect.left(), rect.bottom() - 11);
    painter->restore();
}

// ---------------------------------------------------------------- JumpLabel

JumpLabel::JumpLabel(QWidget *parent) : QLabel(parent) {}

// Emits on the press, not on the release, and for whichever mouse button it was.
void JumpLabel::mousePressEvent(QMouseEvent *event)
{
    emit clicked();
    QLabel::mousePressEvent(event);
}

void JumpLabel::enterEvent(QEvent *event)
{
    if (handCursor)
        setCursor(Qt::PointingHandCursor);
    QLabel::enterEvent(event);
}

void JumpLabel::leaveEvent(QEvent *event)
{
    if (handCursor)
        setCursor(Qt::ArrowCursor);
    QLabel::leaveEvent(event);
}

// ---------------------------------------------------------------- AddressBookStatus

AddressBookStatus::AddressBookStatus(int mode, QWidget *parent) : QWidget(parent), m_mode(mode)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("statusCountLabel"));
    m_countLabel->setWordWrap(false);
    m_countLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_countLabel->setFixedHeight(25);
    m_selectedLabel = new JumpLabel(this);
    m_selectedLabel->setObjectName(QStringLiteral("statusSelectedLabel"));
    m_selectedLabel->handCursor = true;
    m_selectedLabel->setCursor(Qt::ArrowCursor);
    m_selectedLabel->setFixedHeight(25);
    m_selectedLabel->setWordWrap(false);
    m_selectedLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_selectedLabel, &JumpLabel::clicked, this, &AddressBookStatus::sort2checked);
    layout->addWidget(m_countLabel);
    layout->addWidget(m_selectedLabel);
    // The default label exists in mode 0 only, so code shared by the modes has to test the pointer
    // before using it.
    if (mode == 0) {
        layout->addSpacing(5);
        m_defaultLabel = new JumpLabel(this);
        m_defaultLabel->setObjectName(QStringLiteral("statusDefaultLabel"));
        m_defaultLabel->handCursor = true;
        m_defaultLabel->setFixedSize(65, 25);
        m_defaultLabel->setWordWrap(false);
        m_defaultLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Shown with the sender book: a click on it shows the page of the default sender.
        connect(m_defaultLabel, &JumpLabel::clicked, this, [this] {
            if (m_defaultLabel->isEnabled())
                emit jump2defaultPage();
        });
        layout->addWidget(m_defaultLabel);
    }
    layout->addStretch();
    // Has to come last: refresh() writes to the labels made above.
    refresh();
}

// Gives the text before the selected number, which stands in a label of its own so that it can be
// clicked. With total 120 and selected 3 the text names 120 and the label beside it shows 3.
// Counts that can't be true, such as 3 selected of 2, give an empty string.
QString AddressBookStatus::countText(int total, int selected)
{
    if (total < 0 || selected < 0 || total < selected)
        return QString();
    return tr("共有:%1  已选: ").arg(total);
}

void AddressBookStatus::slotTotal(int total)
{
    if (total >= 0) {
        m_total = total;
        refresh();
    }
}

// Checked against the total held now, so a new total has to be sent first: while m_total is 0 a
// selection of 5 is dropped, and after slotTotal(10) it is taken.
void AddressBookStatus::slotSelected(int selected)
{
    if (selected >= 0 && selected <= m_total) {
        m_selected = selected;
        refresh();
    }
}

void AddressBookStatus::slotDefault(bool isDefault)
{
    m_isDefault = isDefault;
    refresh();
}

// Takes all three values or none. Setting them together avoids the order that slotTotal() and
// slotSelected() depend on.
void AddressBookStatus::slotUpdated(int total, int selected, bool isDefault)
{
    if (total < 0 || selected < 0 || total < selected || !m_countLabel
        || (m_mode == 0 && !m_defaultLabel))
        return;
    m_total = total;
    m_selected = selected;
    m_isDefault = isDefault;
    refresh();
}

// Passes false for the default, so in mode 0 this form also turns the default label grey and
// disables it.
void AddressBookStatus::slotUpdated(int total, int selected)
{
    slotUpdated(total, selected, false);
}

// Empties the labels but keeps m_total and m_selected, so the next refresh() shows the old numbers
// again unless new ones were set. The default label is left as it is.
void AddressBookStatus::clearCounts()
{
    m_countLabel->clear();
    m_selectedLabel->clear();
    m_selectedLabel->setEnabled(false);
}

// Only the labels change here too: a later slot that calls refresh() replaces the message with
// counts.
void AddressBookStatus::showUnread()
{
    m_countLabel->setText(tr("本机的地址簿无法读取。"));
    m_selectedLabel->clear();
    m_selectedLabel->setEnabled(false);
    if (m_defaultLabel) {
        m_defaultLabel->clear();
        m_defaultLabel->setEnabled(false);
    }
}

// Brings the labels in line with the stored values; the slots set their fields first and then call
// this.
void AddressBookStatus::refresh()
{
    m_countLabel->setText(countText(m_total, m_selected));
    if (m_mode == 0 && m_defaultLabel) {
        m_defaultLabel->setEnabled(m_isDefault);
        m_defaultLabel->setText(m_isDefault ? QStringLiteral("<font color='#1c81db'>")
                                                  + tr("默认页") + QStringLiteral("</font>")
                                            : QStringLiteral("<font color='gray'>") + tr("未设默认")
                                                  + QStringLiteral("</font>"));
    } else if (m_defaultLabel) {
        m_defaultLabel->hide();
    }
    // With nothing selected the label is disabled, and a disabled widget gets no mouse presses
    // from Qt, so sort2checked is not emitted for an empty selection.
    if (m_selected > 0) {
        m_selectedLabel->setEnabled(true);
        m_selectedLabel->setText(QStringLiteral("<font color='#1c81db'>%1</font>").arg(m_selected));
    } else {
        m_selectedLabel->setEnabled(false);
        m_selectedLabel->setText(QStringLiteral("<font color='black'>0</font>"));
    }
}

// ---------------------------------------------------------------- AddressBookView

AddressBookView::AddressBookView(QWidget *parent) : QWidget(parent)
{
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white));
    setPalette(pal);
    // A plain child widget doesn't paint its palette's background by itself; without this the
    // white brush set above would not show.
    setAutoFillBackground(true);
}

// Returns a reference to one function shared by the views, so a caller installs a factory by
// assigning to the result. It starts empty and is read while a table is being set up, so a later
// assignment doesn't change a view that already has its model.
std::function<AddressBookModel *(QObject *)> &AddressBookView::importTemplateModelFactory()
{
    static std::function<AddressBookModel *(QObject *)> factory;
    return factory;
}

// The table has to exist already, as it becomes the header's parent. The delegates belong to the
// view, because a table doesn't take ownership of delegates set on it.
void AddressBookView::createHeaderAndDelegates()
{
    m_header = new AddressBookHeaderview(Qt::Horizontal, m_table);
    m_checkDelegate = new checkbox_delegate(this);
    m_buttonDelegate = new btn_list_delegate(this);
    connect(m_buttonDelegate, &btn_list_delegate::click_bt_index, this,
            &AddressBookView::click_bt_index);
}

void AddressBookView::setupTable(const QStringList &titles)
{
    m_table = new XTableView(this);
    m_table->setObjectName(QStringLiteral("addressBookTable"));
    // m_modelType has to be set before init() for the factory to be used. A factory that returns
    // null is covered by the fallback below.
    if (m_modelType == 1 && importTemplateModelFactory())
        m_rowModel = importTemplateModelFactory()(this);
    if (!m_rowModel)
        m_rowModel = new AddressBookModel(this);
    m_rowModel->headers = titles;
    createHeaderAndDelegates();
    // The rows of a page are reported by their index among all rows.
    AddressBookModel *model = m_rowModel;
    // Captures the model made here, not the member: if m_rowModel were ever replaced, this
    // function would have to be set again.
    m_buttonDelegate->absoluteRow = [model](const QModelIndex &index) {
        return model->absoluteRow(index);
    };
    m_table->setModel(m_rowModel);
    // Column widths are kept in the header, so it has to be in place before the widths are set; on
    // the earlier header they would be lost.
    m_table->setHorizontalHeader(m_header);
    m_table->setColumnWidth(0, 50);
    m_table->setColumnWidth(1, 100);
    m_table->setColumnWidth(2, 150);
    m_table->setColumnWidth(3, 200);
    m_table->setMinimumHeight(400);
    connect(m_table, &QAbstractItemView::doubleClicked, this, &AddressBookView::doubleClicked);
}

// Meant for one call per view, as it creates the table and the layout. An empty sql leaves the
// table without rows until loadRows() is called.
void AddressBookView::init(const QStringList &titles, const QString &sql)
{
    m_titles = titles;
    setupTable(titles);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    connect(m_header, &AddressBookHeaderview::checkStatus, this,
            &AddressBookView::checkbox_all_toggle);
    if (!sql.isEmpty())
        loadRows(sql);
}

void AddressBookView::setupAddressTable(const QStringList &titles)
{
    m_table = new XTableView(this);
    m_table->setObjectName(QStringLiteral("addressBookTable"));
    m_addressModel = new AddressModel(this);
    m_titles = titles;
    createHeaderAndDelegates();
    connect(m_checkDelegate, &checkbox_delegate::clicked, this, &AddressBookView::clicked);
    m_table->setModel(m_addressModel);
    m_table->setHorizontalHeader(m_header);
    m_table->setMinimumHeight(450);
    m_checkDelegate->sqlModel = m_addressModel;
    m_checkDelegate->addColumn(0, QString());
    m_table->setItemDelegateForColumn(0, m_checkDelegate);
    connect(m_table, &QAbstractItemView::doubleClicked, this, &AddressBookView::doubleClicked);
    // Goes out as a signal because checkbox_all_toggle() works on the row model only, which this
    // table doesn't have.
    connect(m_header, &AddressBookHeaderview::checkStatus, this, &AddressBookView::allClicked);
    connect(m_addressModel, &AddressModel::sortSignal, this, &AddressBookView::sortTable);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
}

// Call it once the model has its columns: setColumnWidth() skips a column the header doesn't have
// yet, so earlier widths would be dropped without notice.
void AddressBookView::setAddressColumns(int addressType)
{
    if (!m_addressModel)
        return;
    for (int i = 0; i < m_titles.size(); ++i)
        m_addressModel->setHeaderData(i, Qt::Horizontal, m_titles.at(i), Qt::EditRole);
    // The buttons go into the column of the last title: with 13 titles that is column 12, the one
    // the header paints as the operation column.
    const int last = m_titles.size() - 1;
    if (addressType == 0)
        setButtonColumn(last, tr("编辑"), tr("默认"), tr("设为默认"));
    else
        setColumnDelegate(last, tr("编辑"), false);
    // One width for each of columns 0 to 11. The array and the loop bound have to change together;
    // column 12 follows separately because its width depends on the language.
    static const int widths[] = {50, 100, 200, 150, 500, 100, 150, 100, 150, 150, 150, 150};
    for (int i = 0; i < 12; ++i)
        setColumnWidth(i, widths[i]);
    setColumnWidth(12,
                   GlobalData::instance()->language == GlobalData::Language_English ? 200 : 150);
    m_table->setColumnHidden(13, true);
    // Each column keeps its whole title (English ones are long).
    HeaderFit::widenToTitles(m_header);
}

void AddressBookView::setColumnDelegate(int column, const QString &title, bool checkable)
{
    if (!m_table)
        return;
    if (checkable) {
        m_checkDelegate->addColumn(column, title);
        m_table->setItemDelegateForColumn(column, m_checkDelegate);
        // The row table connects the tick's click here, the address table in setupAddressTable().
        // UniqueConnection keeps a second checkable column from delivering each click twice.
        if (m_rowModel)
            connect(m_checkDelegate, &checkbox_delegate::clicked, this, &AddressBookView::clicked,
                    Qt::UniqueConnection);
    } else {
        m_buttonDelegate->addColumnButtons(column, title);
        m_table->setItemDelegateForColumn(column, m_buttonDelegate);
    }
    if (m_rowModel)
        m_rowModel->addDelegateColumn(column, checkable);
}

void AddressBookView::setButtonColumn(int column, const QVector<DelegateButton> &buttons)
{
    if (!m_table)
        return;
    m_buttonDelegate->addColumnButtons(column, buttons);
    m_table->setItemDelegateForColumn(column, m_buttonDelegate);
    if (m_rowModel)
        m_rowModel->addDelegateColumn(column, false);
}

void AddressBookView::setButtonColumn(int column, const QString &editText,
                                      const QString &defaultText, const QString &setDefaultText)
{
    if (!m_table)
        return;
    // The two default texts go into the button in the reverse of the parameter order:
    // setDefaultText first, then defaultText.
    m_buttonDelegate->addColumnButtons(column, editText,
                                       DelegateButton{true, setDefaultText, defaultText});
    m_table->setItemDelegateForColumn(column, m_buttonDelegate);
    if (m_rowModel)
        m_rowModel->addDelegateColumn(column, false);
}

// Ignores a column outside the header's current range: with 5 columns, 0 to 4 are accepted.
void AddressBookView::setColumnWidth(int column, int width)
{
    if (m_table && column >= 0 && column < m_header->count())
        m_table->setColumnWidth(column, width);
}

// Replaces the rows of the row model. An empty sql or a missing database gives an empty map, which
// still goes to the model.
void AddressBookView::loadRows(const QString &sql)
{
    QMap<int, QPair<QString, QList<QVariant>>> rows;
    if (!sql.isEmpty() && database) {
        for (QList<QVariant> values : database->query(sql, false)) {
            if (values.isEmpty())
                continue;
            // The first column of the query is the key and is taken out of the values: 7, a, b
            // becomes key 7 with a and b. The map sorts by key, so the order of the query is not
            // kept; of two rows with the same key the later one stays, and a key that isn't a
            // number counts as 0.
            const int id = values.takeFirst().toString().toInt();
            rows.insert(id, qMakePair(QString(), values));
        }
    }
    if (m_rowModel)
        m_rowModel->setRows(rows);
}

void AddressBookView::refresh()
{
    if (!m_rowModel)
        return;
    m_rowModel->refresh();
    m_table->reset();
}

// The row model comes first, then the address model; before either setup there is no model to
// return.
QSqlQueryModel *AddressBookView::model() const
{
    if (m_rowModel)
        return m_rowModel;
    return m_addressModel;
}

// Touches the tick picture only: no checkStatus follows, so the rows keep their state.
void AddressBookView::setHeaderChecked(bool checked)
{
    if (m_header)
        m_header->setChecked(checked);
}

void AddressBookView::checkbox_all_toggle(bool checked)
{
    if (!m_rowModel)
        return;
    m_rowModel->setAllChecked(checked);
    m_rowModel->refresh();
    m_table->reset();
}

// Qt requires a section to exist before its resize mode is set by number, hence the count checks:
// section 9 needs at least 10 sections, section 4 at least 5. Page types 1 to 4 fix the first
// section and that one, leaving the modes of the others alone; other page types fix all sections.
void AddressBookView::resizeEvent(QResizeEvent *event)
{
    if (m_header && m_header->count() > 0) {
        m_header->setSectionResizeMode(0, QHeaderView::Fixed);
        if (m_pageType == 1 || m_pageType == 2) {
            if (m_header->count() > 9)
                m_header->setSectionResizeMode(9, QHeaderView::Fixed);
        } else if (m_pageType == 3 || m_pageType == 4) {
            if (m_header->count() > 4)
                m_header->setSectionResizeMode(4, QHeaderView::Fixed);
        } else {
            m_header->setSectionResizeMode(QHeaderView::Fixed);
        }
    }
    QWidget::resizeEvent(event);
}
