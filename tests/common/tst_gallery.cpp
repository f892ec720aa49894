// One window that shows every shared widget side by side, so the look of the
// whole set can be checked at a glance: with NQP_GALLERY_PNG naming a file the
// window's content is saved there as a picture. The test checks the layout
// (every widget shown, inside the window, none on top of another, no text cut
// off) and the shared colours.
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "common/QKXWidgetTitleBar.h"
#include "common/TitleBar.h"
#include "common/message_box.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/DateTimeCouple.h"
#include "common/widgets/FlowLayout.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/ItemDelegates.h"
#include "common/widgets/Labels.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PictureCheckBoxes.h"
#include "common/widgets/QProvisionWidget.h"
#include "common/widgets/SearchLine.h"
#include "common/widgets/TabAndPopup.h"
#include "common/widgets/Tiles.h"
#include "common/widgets/TitleBarWidget.h"
#include "common/widgets/TreeWidget.h"
#include "common/widgets/VideoWdt.h"
#include "common/widgets/WaitLoadingWidget.h"

#include <QTimer>
#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <memory>

namespace {

// A widget on show and the name it is listed under.
struct Exhibit
{
    QString name;
    // Not owned through this struct: once cell() and add() have placed the widget, it belongs to
    // the canvas.
    QWidget *widget = nullptr;
};

// Builds the whole window in its constructor and keeps what the tests need to find again. exhibits
// and captions fill up as cells are made, so a widget placed in the grid by another way than add()
// would escape the checks.
class Gallery
{
public:
    Gallery();
    ~Gallery()
    {
        // The window goes first and takes the canvas, the exhibits and both models with it, so the
        // popup is gone before the items it points to.
        delete window;
        qDeleteAll(popupItems); // the popup keeps pointers to them and owns none
    }

    QScrollArea *window = nullptr;
    QWidget *canvas = nullptr;
    QList<Exhibit> exhibits;
    QList<QLabel *> captions;

    // These are kept by name because the tests come back to them: the two line edits and the table
    // for their colours, the filled line also for the focus, the arrow for its hover look.
    CLineEdit *emptyLine = nullptr;
    CLineEdit *filledLine = nullptr;
    XTableView *table = nullptr;
    ArrowLabel *arrow = nullptr;
    QList<PopupListItem *> popupItems;
    // Both models get the canvas as parent, since a view does not take ownership of the model set
    // on it.
    QStandardItemModel *orders = nullptr;
    QStandardItemModel *marks = nullptr;

    // mapTo() needs the canvas to be an ancestor of w, so this works only for widgets already
    // placed in the grid.
    QRect rectInCanvas(const QWidget *w) const { return QRect(w->mapTo(canvas, QPoint(0, 0)), w->size()); }

private:
    // A cell of the grid: a caption above a row of exhibits.
    QWidget *cell(const QString &caption, const QList<Exhibit> &items);
    void add(int row, int column, const QString &caption, const QList<Exhibit> &items,
             int columnSpan = 1);
    // A dialog shown in place, as a plain child widget (not modal).
    static void embed(QDialog *dialog);

    QGridLayout *m_grid = nullptr;
};

// Qt::Widget replaces the dialog's window type and hints, so that it is laid out inside its cell
// like any child. Call it before the dialog is placed: changing the flags of a window hides it.
void Gallery::embed(QDialog *dialog)
{
    dialog->setWindowModality(Qt::NonModal);
    dialog->setWindowFlags(Qt::Widget);
}

// Stacks the caption over a row of widgets and records both for the tests. The returned box has no
// parent yet; add() hands it to the grid, which gives it to the canvas.
QWidget *Gallery::cell(const QString &caption, const QList<Exhibit> &items)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(4, 4, 4, 4);
    auto *label = new QLabel(caption, box);
    label->setStyleSheet(QStringLiteral("color:#808080;"));
    captions.append(label);
    column->addWidget(label);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    for (const Exhibit &item : items) {
        // With an alignment set, the widget keeps its preferred size at the top left instead of
        // being stretched over the space of its cell.
        row->addWidget(item.widget, 0, Qt::AlignLeft | Qt::AlignTop);
        // A name given earlier is kept because style sheets may select by it: the main title bar
        // is styled through #titleBar and would lose its blue band if it were renamed.
        item.widget->setObjectName(item.widget->objectName().isEmpty() ? item.name
                                                                        : item.widget->objectName());
        exhibits.append(item);
    }
    // The stretches here and below the row take up spare width and height, so exhibits stay packed
    // at the top left when the grid makes the cell larger.
    row->addStretch();
    // The row belongs to no widget until now; joining the column is what makes box the parent of
    // the exhibits.
    column->addLayout(row);
    column->addStretch();
    return box;
}

void Gallery::add(int row, int column, const QString &caption, const QList<Exhibit> &items,
                  int columnSpan)
{
    m_grid->addWidget(cell(caption, items), row, column, 1, columnSpan);
}

// Lays the exhibits out on a grid of four columns, 0 to 3, and ten rows, with wider cells spanning
// several columns. A new exhibit needs a free cell: two cells in the same place would lie on top
// of each other and fail noWidgetOverlapsAnother().
Gallery::Gallery()
{
    window = new QScrollArea;
    window->setWindowTitle(QStringLiteral("共享控件一览"));
    // The canvas follows the size of the window but does not shrink below what its layout needs;
    // beyond that the area scrolls. The tests therefore measure against the canvas and not against
    // the visible part.
    window->setWidgetResizable(true);
    canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("canvas"));
    // A plain child widget does not paint its palette's Window colour unless this is on, so the
    // white set below depends on it.
    canvas->setAutoFillBackground(true);
    QPalette pal = canvas->palette();
    pal.setColor(QPalette::Window, Qt::white);
    canvas->setPalette(pal);
    m_grid = new QGridLayout(canvas);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(10);
    window->setWidget(canvas);

    // Title bars.
    // As the main window sets it up: the blue band, 105 px high.
    auto *mainBar = new TitleBarWidget(window);
    // The selector in the next style sheet matches this name, and cell() leaves it in place.
    mainBar->setObjectName(QStringLiteral("titleBar"));
    mainBar->setStyleSheet(QStringLiteral("QWidget#titleBar{background-color:rgb(14,127,222);}"));
    mainBar->setFixedHeight(105);
    mainBar->setAccountName(QStringLiteral("深圳测试贸易有限公司"));
    mainBar->setMinimumWidth(1200);
    add(0, 0, QStringLiteral("TitleBarWidget"), {{QStringLiteral("TitleBarWidget"), mainBar}}, 4);

    auto *titleBar = new TitleBar(QStringLiteral(":/images/settings/info.png"), QStringLiteral("打印设置"));
    titleBar->setBackgroundColor(QColor(28, 129, 219));
    titleBar->setFixedWidth(420);
    // The window buttons carry no picture of their own; the dialogs that use
    // the bar hide minimize and maximize and style the close button.
    titleBar->hideMinMaxButtons();
    titleBar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                  QStringLiteral(":/show_setting/show_setting/close.png"));
    auto *weighBar = new QKXWidgetTitleBar(QStringLiteral("称重"), QStringLiteral(":/images/settings/info.png"));
    weighBar->setFixedWidth(420);
    add(1, 0, QStringLiteral("TitleBar"), {{QStringLiteral("TitleBar"), titleBar}}, 2);
    add(1, 2, QStringLiteral("QKXWidgetTitleBar"), {{QStringLiteral("QKXWidgetTitleBar"), weighBar}}, 2);

    // Dialogs, shown in place.
    auto *question = new message_box;
    // Each dialog goes through embed() before it is filled and placed;
    // everyWidgetIsShownInsideTheWindow() fails for an exhibit that is still a window of its own.
    embed(question);
    question->setTitle(QStringLiteral("提示"));
    question->textLabel->setText(QStringLiteral("确定要删除选中的 3 条订单吗?"));
    auto *newQuestion = new new_message_box;
    embed(newQuestion);
    newQuestion->setTitle(QStringLiteral("提示"));
    // The order form's text: the tip sits at a fixed place beside its first line.
    newQuestion->textLabel->setText(
        QStringLiteral("该单可能产生住宅/偏远附加费用：\n您可点击“确认”选择由您支付该费用，\n否则将由收方支付"));
    auto *terms = new QProvisionWidget(QProvisionWidget::termsOfServicePath());
    embed(terms);
    terms->setBrowserSize(380, 200);
    auto *popup = new widget_bt_popup_lists;
    embed(popup);
    popup->columns = 2;
    popup->buttonWidth = 110;
    for (const char *text : {"标准快递", "特快专递", "经济快递", "国际标快"})
        popupItems.append(new PopupListItem(QString::fromUtf8(text), false));
    // The popup gets plain pointers, and the same list stays in popupItems so that the destructor
    // can free them.
    popup->setItems(popupItems);
    add(2, 0, QStringLiteral("message_box"), {{QStringLiteral("message_box"), question}});
    add(2, 1, QStringLiteral("new_message_box"), {{QStringLiteral("new_message_box"), newQuestion}});
    add(2, 2, QStringLiteral("QProvisionWidget"), {{QStringLiteral("QProvisionWidget"), terms}});
    add(2, 3, QStringLiteral("widget_bt_popup_lists"), {{QStringLiteral("widget_bt_popup_lists"), popup}});

    // Inputs.
    auto *prompt = new CPromptLineEdit(true, CPromptLineEdit::LineEditKind);
    prompt->setLabelText(QStringLiteral("寄件人:"));
    prompt->setPlaceholderText(QStringLiteral("请输入姓名"));
    prompt->setMinimumWidth(260);
    // The class is shown once per kind used here: the first takes a placeholder text, this one a
    // list of entries.
    auto *promptCombo = new CPromptLineEdit(false, CPromptLineEdit::ComboBoxKind);
    promptCombo->setLabelText(QStringLiteral("付款方式:"));
    promptCombo->setComboItems({QStringLiteral("寄付月结"), QStringLiteral("到付"), QStringLiteral("第三方付")});
    promptCombo->setMinimumWidth(260);
    add(3, 0, QStringLiteral("CPromptLineEdit"),
        {{QStringLiteral("CPromptLineEdit"), prompt}, {QStringLiteral("CPromptLineEditCombo"), promptCombo}}, 2);

    auto *plus = new LineEditPlus;
    plus->setText(QStringLiteral("深圳市南山区"));
    plus->setFixedWidth(160);
    auto *inputCombo = new InputComboBox;
    inputCombo->setEditable(true);
    inputCombo->addItems({QStringLiteral("文件"), QStringLiteral("衣服")});
    inputCombo->setFixedWidth(160);
    add(3, 2, QStringLiteral("LineEditPlus, InputComboBox"),
        {{QStringLiteral("LineEditPlus"), plus}, {QStringLiteral("InputComboBox"), inputCombo}}, 2);

    // The two lines have the same size and differ in content, and later in focus, so that
    // sharedColours() can compare the plain border with the highlighted one.
    emptyLine = new CLineEdit;
    emptyLine->setPlaceholderText(QStringLiteral("手机或固话"));
    emptyLine->setFixedSize(160, 30);
    filledLine = new CLineEdit;
    filledLine->setText(QStringLiteral("13800000000"));
    filledLine->setFixedSize(160, 30);
    add(4, 0, QStringLiteral("CLineEdit (empty, filled)"),
        {{QStringLiteral("CLineEditEmpty"), emptyLine}, {QStringLiteral("CLineEditFilled"), filledLine}});

    auto *plain = new CPlainEdit;
    plain->setPlainText(QStringLiteral("张三 13800000000 广东省深圳市南山区科技园一路1号"));
    plain->setFixedSize(300, 90);
    add(4, 1, QStringLiteral("CPlainEdit"), {{QStringLiteral("CPlainEdit"), plain}});

    auto *baseCombo = new BaseComboBox;
    baseCombo->addItems({QStringLiteral("HTTP代理"), QStringLiteral("SOCK5代理")});
    baseCombo->setFixedSize(120, 30);
    auto *expand = new combobox_expand;
    expand->addItems({QStringLiteral("全部状态"), QStringLiteral("未打印")});
    expand->setFixedSize(120, 30);
    add(4, 2, QStringLiteral("BaseComboBox, combobox_expand"),
        {{QStringLiteral("BaseComboBox"), baseCombo}, {QStringLiteral("combobox_expand"), expand}});

    auto *search = new SearchLine;
    search->setPlaceholderAndButtonText(QStringLiteral("运单号/收件人/手机号"), QStringLiteral("搜索"));
    search->setButtonOutlineStyle();
    search->setFixedWidth(320);
    add(4, 3, QStringLiteral("SearchLine"), {{QStringLiteral("SearchLine"), search}});

    auto *from = new DateTimeEditLine(true);
    auto *to = new DateTimeEditLine(false);
    auto *couple = new DateTimeCouple(canvas);
    // Binding comes first, because a couple without fields refuses setRecentDays(). The days shown
    // depend on the current date, so the tests here do not compare these texts.
    couple->setEditLines(from, to);
    couple->setRecentDays(7);
    add(5, 0, QStringLiteral("DateTimeCouple"),
        {{QStringLiteral("DateTimeFrom"), from}, {QStringLiteral("DateTimeTo"), to}});

    auto *pager = new PageJumper;
    pager->setTotalPages(12);
    pager->setCurrentPage(3);
    add(5, 1, QStringLiteral("PageJumper"), {{QStringLiteral("PageJumper"), pager}}, 3);

    // Tables: the order list's header and delegates, and the row check delegate.
    orders = new QStandardItemModel(0, 6, canvas);
    orders->setHorizontalHeaderLabels({QString(), QStringLiteral("运单号"), QStringLiteral("收件人"),
                                       QStringLiteral("目的地"), QStringLiteral("操作"), QStringLiteral("模板")});
    // Texts for columns 1 to 3 only; the loop below puts blank items around them. Its bound of 4
    // has to match the number of rows listed here.
    const char *rows[][3] = {{"KX1000000001", "李四", "北京市朝阳区"},
                             {"KX1000000002", "王五", "上海市浦东新区"},
                             {"KX1000000003", "赵六", "广州市天河区"},
                             {"KX1000000004", "孙七", "成都市武侯区"}};
    for (int r = 0; r < 4; ++r) {
        QList<QStandardItem *> items{new QStandardItem};
        for (const char *text : rows[r])
            items.append(new QStandardItem(QString::fromUtf8(text)));
        // One blank item, three texts and these two more make the six items that fill the model's
        // six columns.
        items.append(new QStandardItem);
        items.append(new QStandardItem);
        // Column 0 has no text, only a flag under Qt::UserRole: true in rows 0 and 2, false in
        // rows 1 and 3, so that both states are in the table.
        items.first()->setData(r % 2 == 0, Qt::UserRole);
        orders->appendRow(items);
    }
    table = new XTableView;
    auto *header = new OrderHeaderView(Qt::Horizontal, table);
    // This replaces the default header. It comes before the column widths, since a table view
    // keeps those in its header and a later swap would lose them.
    table->setHorizontalHeader(header);
    table->setModel(orders);
    // A view does not own its delegates, so the table is passed to each one as its parent.
    auto *checks = new checkbox_delegate(table);
    checks->addColumn(0, QString());
    table->setItemDelegateForColumn(0, checks);
    auto *buttons = new btn_list_delegate(table);
    buttons->addColumnButtons(4, QStringLiteral("打印"), DelegateButton{true, QStringLiteral("取消"), QStringLiteral("恢复")});
    table->setItemDelegateForColumn(4, buttons);
    auto *edit = new ButtonDelegate(table);
    // The column is named twice, here and in setItemDelegateForColumn() below, and the two numbers
    // must agree.
    edit->column = 5;
    edit->buttonWidth = 40;
    edit->view = table;
    table->setItemDelegateForColumn(5, edit);
    // Widths take effect only once the model has given the header its sections. They add up to 680
    // px in a view 700 px wide, and sharedColours() finds its sample point from the position and
    // width of column 3.
    table->setColumnWidth(0, 40);
    table->setColumnWidth(1, 130);
    table->setColumnWidth(2, 90);
    table->setColumnWidth(3, 140);
    table->setColumnWidth(4, 160);
    table->setColumnWidth(5, 120);
    table->setFixedSize(700, 220);
    add(6, 0, QStringLiteral("XTableView + OrderHeaderView + btn_list_delegate, ButtonDelegate, checkbox_delegate"),
        {{QStringLiteral("XTableView"), table}}, 3);

    marks = new QStandardItemModel(0, 2, canvas);
    marks->setHorizontalHeaderLabels({QString(), QStringLiteral("月结卡号")});
    for (const char *card : {"7551234567", "7557654321", "7550000099"})
        marks->appendRow({new QStandardItem, new QStandardItem(QString::fromLatin1(card))});
    auto *markView = new QTableView;
    markView->setModel(marks);
    auto *rowChecks = new CheckBoxDelegate(markView);
    // The delegate asks this callback which rows are checked; only row 0 is, which leaves two
    // unchecked rows beside it for comparison.
    rowChecks->rowChecked = [](int row) { return row == 0; };
    // Set for the whole view, not for a single column as in the order table.
    markView->setItemDelegate(rowChecks);
    markView->setColumnWidth(0, 40);
    markView->setColumnWidth(1, 160);
    markView->setFixedSize(240, 150);
    add(6, 3, QStringLiteral("QTableView + CheckBoxDelegate"), {{QStringLiteral("CheckBoxDelegateView"), markView}});

    // Navigation, pictures and choices.
    auto *tree = new TreeWidget;
    tree->setFixedHeight(300);
    add(7, 0, QStringLiteral("TreeWidget"), {{QStringLiteral("TreeWidget"), tree}});

    auto *pictureBox = new check_picture_box_t;
    pictureBox->setImagePath(QStringLiteral(":/images/settings/KX_150.png"));
    pictureBox->setChecked(true);
    add(7, 1, QStringLiteral("check_picture_box_t"), {{QStringLiteral("check_picture_box_t"), pictureBox}});

    auto *agree = new CheckBox(QStringLiteral("记住密码"));
    agree->setChecked(true);
    auto *radioOn = new RadioBtn(QStringLiteral("不使用代理"));
    // One button is checked and the other is not, so that both looks are in the picture.
    radioOn->setChecked(true);
    auto *radioOff = new RadioBtn(QStringLiteral("使用IE代理"));
    auto *qtCheck = new QKX_QCheckBox;
    qtCheck->setText(QStringLiteral("自动打印"));
    add(7, 2, QStringLiteral("CheckBox, RadioBtn, QKX_QCheckBox"),
        {{QStringLiteral("CheckBox"), agree},
         {QStringLiteral("RadioBtnOn"), radioOn},
         {QStringLiteral("RadioBtnOff"), radioOff},
         {QStringLiteral("QKX_QCheckBox"), qtCheck}}, 2);

    // Labels.
    arrow = new ArrowLabel(false, 300);
    arrow->setFixedSize(90, 30);
    arrow->setArrowColors(Qt::gray, QColor(QStringLiteral("#1c81db")));
    arrow->setArrowGeometry(10, 6, 5);
    arrow->setText(QStringLiteral("展开"));
    arrow->setAlignment(Qt::AlignCenter);
    auto *hyper = new hyper_label;
    // A link is rich text, so noTextIsCutOff() passes over this label instead of measuring its
    // markup as if it were drawn.
    hyper->setText(QStringLiteral("<a href='#'>查看详情</a>"));
    auto *link = new LabButton;
    link->setText(QStringLiteral("忘记密码?"));
    link->setNormalStyleSheet(QStringLiteral("color:#a0a0a0;font-size:12px;background-color:#ffffff;"));
    auto *tip = new TooltipLabel;
    tip->setMinimumWidth(120);
    tip->showMessage(QStringLiteral("保存成功"), false);
    // Stopped after showMessage(), so that no timeout can change the label while the tests and the
    // picture need it on show.
    tip->timer()->stop();
    auto *vertical = new cvTitleWidget(1);
    vertical->setTitle(QStringLiteral("寄件人"));
    vertical->setTitleHeight(120);
    add(8, 0, QStringLiteral("ArrowLabel, hyper_label, LabButton, TooltipLabel, cvTitleWidget"),
        {{QStringLiteral("ArrowLabel"), arrow},
         {QStringLiteral("hyper_label"), hyper},
         {QStringLiteral("LabButton"), link},
         {QStringLiteral("TooltipLabel"), tip},
         {QStringLiteral("cvTitleWidget"), vertical}}, 2);

    auto *tabs = new XTabbar({QStringLiteral("寄件人"), QStringLiteral("收件人"), QStringLiteral("导入模板")});
    tabs->setFixedWidth(330);
    tabs->setCurrentIndex(0);
    add(8, 2, QStringLiteral("XTabbar"), {{QStringLiteral("XTabbar"), tabs}});

    auto *flow = new QWidget;
    auto *flowLayout = new FlowLayout(flow, 0, 6, 6);
    for (const char *text : {"文件", "衣服", "电子产品", "食品", "日用品", "药品", "生鲜"}) {
        auto *chip = new QPushButton(QString::fromUtf8(text));
        flowLayout->addWidget(chip);
    }
    flow->setFixedWidth(300);
    // The height depends on how the chips wrap at 300 px, so it is asked for after the last chip
    // was added. With too little height the lower lines of chips would stick out and fail
    // noPartIsClipped().
    flow->setFixedHeight(flowLayout->heightForWidth(300));
    add(8, 3, QStringLiteral("FlowLayout"), {{QStringLiteral("FlowLayout"), flow}});

    // Tiles, the busy overlay and the help videos.
    auto *unsubmitted = new TableViewTitleLabel(60, QStringLiteral(":/images/main/icon_table_title1.png"),
                                                QStringLiteral("未提交:"));
    unsubmitted->countLabel->setText(QStringLiteral("12"));
    auto *rich = new RichButton(QStringLiteral(":/images/main/icon_table_title2.png"), false);
    rich->titleLabel->setText(QStringLiteral("批量下单"));
    rich->subtitleLabel->setText(QStringLiteral("导入表格一次下多单"));
    rich->setFixedSize(260, 100);
    auto *preview = new BrowseTemplateLabel(QStringLiteral(":/images/settings/NM_150.png"));
    preview->setFixedSize(220, 240);
    add(9, 0, QStringLiteral("TableViewTitleLabel, RichButton, BrowseTemplateLabel"),
        {{QStringLiteral("TableViewTitleLabel"), unsubmitted},
         {QStringLiteral("RichButton"), rich},
         {QStringLiteral("BrowseTemplateLabel"), preview}}, 2);

    auto *busy = new WaitLoadingWidget;
    busy->setFixedSize(360, 200);
    busy->onTimeout();
    add(9, 2, QStringLiteral("WaitLoadingWidget"), {{QStringLiteral("WaitLoadingWidget"), busy}});

    auto *videos = new VideoWdt;
    videos->setFixedSize(400, 200);
    add(9, 3, QStringLiteral("VideoWdt"), {{QStringLiteral("VideoWdt"), videos}});
}

// Texts a person reads in the widget: labels and buttons.
QList<QWidget *> textCarriers(QWidget *root)
{
    QList<QWidget *> out;
    const auto labels = root->findChildren<QLabel *>();
    for (QLabel *label : labels)
        out.append(label);
    const auto buttons = root->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons)
        out.append(button);
    // findChildren() returns descendants but not the widget it is called on, so an exhibit that is
    // itself a label is added here.
    if (auto *self = qobject_cast<QLabel *>(root))
        out.append(self);
    return out;
}

} // namespace

// Builds one Gallery in initTestCase() and shares it between the tests. They only read from it, so
// their order does not matter; a test that changes a widget would affect those after it.
class TestGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyWidgetIsShownInsideTheWindow();
    void noWidgetOverlapsAnother();
    void noPartIsClipped();
    void noTextIsCutOff();
    void sharedColours();

private:
    // Declared before m_gallery, so the widgets are destroyed before the directory object even
    // without cleanupTestCase().
    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<Gallery> m_gallery;
    QFont m_previousFont;
};

void TestGallery::initTestCase()
{
    // The directory and its configuration, with the two help videos, are in place before the
    // Gallery is built, so widgets that read settings in their constructors find them. The
    // configured host is on the loopback address, which keeps requests on this machine.
    m_dir.reset(new TestAppDir);
    const QJsonObject videos{{QStringLiteral("1 如何下单"), "https://v.example/1"},
                             {QStringLiteral("2 批量打印"), "https://v.example/2"}};
    QVERIFY(!writeTestConfig(m_dir->path(), QJsonObject{{"public", QJsonObject{{"host", "https://127.0.0.1:1"}}},
                                                        {"assistance", QJsonObject{{"videos", videos}}}})
                 .isEmpty());
    GlobalData::instance()->language = 0;
    // The client's application font, as set at start-up.
    m_previousFont = QApplication::font();
    QFont font = m_previousFont;
    // A size in pixels keeps the text widths independent of the screen's resolution. The font is
    // set before the Gallery is built because the FlowLayout cell fixes its height in the
    // constructor from the size of its buttons.
    font.setPixelSize(14);
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    QApplication::setFont(font);

    m_gallery.reset(new Gallery);
    QScrollArea *window = m_gallery->window;
    window->resize(1900, 1150);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The focus look of the filled line edit; the empty one keeps the plain border.
    window->activateWindow();
    // A widget has the keyboard focus only while its window is active, and activation may take a
    // moment; hence the waiting check on the next line.
    m_gallery->filledLine->setFocus();
    QTRY_VERIFY(m_gallery->filledLine->hasFocus());
    // The chevrons of the arrow label show while the pointer is over it; a
    // still picture is enough here.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(m_gallery->arrow, &enter);
    // sendEvent() returns once the event has been handled, so this also stops a timer started by
    // the enter handler.
    m_gallery->arrow->timer()->stop();

    const QString png = qEnvironmentVariable("NQP_GALLERY_PNG");
    // grab() draws the whole canvas, including parts scrolled out of view. save() takes the
    // picture format from the file's suffix and returns false on failure, which fails the test
    // with the path as its message.
    if (!png.isEmpty())
        QVERIFY2(m_gallery->canvas->grab().save(png), qPrintable(png));
}

void TestGallery::cleanupTestCase()
{
    // Widgets go before the directory their settings came from, and the font is put back once
    // there is no gallery left to be laid out again.
    m_gallery.reset();
    m_dir.reset();
    QApplication::setFont(m_previousFont);
}

void TestGallery::everyWidgetIsShownInsideTheWindow()
{
    const QRect canvas = m_gallery->canvas->rect();
    // The constructor places exactly 40 exhibits, so dropping one, or forgetting to record it,
    // fails here instead of passing unnoticed.
    QVERIFY(m_gallery->exhibits.size() >= 40);
    for (const Exhibit &e : qAsConst(m_gallery->exhibits)) {
        // isVisible() tells that the widget and its parents are shown; it stays true for one that
        // is scrolled out of view.
        QVERIFY2(e.widget->isVisible(), qPrintable(e.name));
        QVERIFY2(!e.widget->isWindow(), qPrintable(e.name + " is a window of its own"));
        const QRect r = m_gallery->rectInCanvas(e.widget);
        // A widget that collapsed to almost nothing would still count as visible and inside, so a
        // smallest size of 8 by 8 px is asked for.
        QVERIFY2(r.width() >= 8 && r.height() >= 8, qPrintable(e.name));
        QVERIFY2(canvas.contains(r), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 lies outside %6x%7")
                                                     .arg(e.name)
                                                     .arg(r.x())
                                                     .arg(r.y())
                                                     .arg(r.width())
                                                     .arg(r.height())
                                                     .arg(canvas.width())
                                                     .arg(canvas.height())));
    }
}

void TestGallery::noWidgetOverlapsAnother()
{
    // Captions are compared along with the exhibits, so a widget that grows over a label is found
    // too. With 40 exhibits and 26 captions that makes 66 boxes.
    QList<QPair<QString, QRect>> boxes;
    for (const Exhibit &e : qAsConst(m_gallery->exhibits))
        boxes.append({e.name, m_gallery->rectInCanvas(e.widget)});
    for (QLabel *caption : qAsConst(m_gallery->captions))
        boxes.append({QStringLiteral("caption ") + caption->text(), m_gallery->rectInCanvas(caption)});
    // Starting j after i compares each pair once: 66 boxes make 2145 pairs. Boxes that merely
    // touch pass: one covering x 0 to 99 does not intersect one that begins at 100.
    for (int i = 0; i < boxes.size(); ++i)
        for (int j = i + 1; j < boxes.size(); ++j)
            QVERIFY2(!boxes.at(i).second.intersects(boxes.at(j).second),
                     qPrintable(boxes.at(i).first + " overlaps " + boxes.at(j).first));
}

void TestGallery::noPartIsClipped()
{
    // A widget given less room than its parts need cuts them off at its edge.
    QStringList clipped;
    for (const Exhibit &e : qAsConst(m_gallery->exhibits)) {
        // Only direct children are checked, because their geometry is in the exhibit's own
        // coordinates. Deeper ones, such as the content of a scroll area, may rightly be larger
        // than what shows them.
        const auto children = e.widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            // A child that is a window has its position in screen coordinates, which cannot be
            // compared with the exhibit's rectangle; a hidden child cuts nothing off.
            if (child->isWindow() || !child->isVisible())
                continue;
            if (!e.widget->rect().contains(child->geometry()))
                clipped << QStringLiteral("%1 › %2 at %3,%4 %5x%6 in %7x%8")
                               .arg(e.name, child->objectName().isEmpty()
                                                ? QString::fromLatin1(child->metaObject()->className())
                                                : child->objectName())
                               .arg(child->x())
                               .arg(child->y())
                               .arg(child->width())
                               .arg(child->height())
                               .arg(e.widget->width())
                               .arg(e.widget->height());
        }
    }
    // The findings are collected and reported together, so one run shows all the clipped parts.
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

void TestGallery::noTextIsCutOff()
{
    // A single-line text needs its advance in the widget's own font; a label
    // that wraps, shows rich text or a picture is left out.
    QStringList cut;
    for (const Exhibit &e : qAsConst(m_gallery->exhibits)) {
        const QList<QWidget *> carriers = textCarriers(e.widget);
        for (QWidget *w : carriers) {
            if (!w->isVisible())
                continue;
            QString text;
            // Starts from the width inside the widget's frame and margins; the branches below take
            // off what else is lost to the text.
            int room = w->contentsRect().width();
            if (auto *label = qobject_cast<QLabel *>(w)) {
                if (label->wordWrap() || label->textFormat() == Qt::RichText
                    || Qt::mightBeRichText(label->text()) || label->text().contains(QLatin1Char('\n')))
                    continue;
                text = label->text();
                // A label's margin lies on both sides of its text, so it counts twice.
                room -= 2 * label->margin();
            } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                text = button->text();
                if (qobject_cast<QPushButton *>(w))
                    room -= 4; // the button's own frame
            }
            // In a label or button an ampersand marks the shortcut letter and is not drawn itself,
            // so it must not add to the width.
            text.remove(QLatin1Char('&'));
            // Buttons with only a picture, and blank labels, have nothing to measure.
            if (text.trimmed().isEmpty())
                continue;
            const int needed = w->fontMetrics().horizontalAdvance(text);
            // An exact fit passes. A push button 100 px wide inside has room for 96: a text of 96
            // px is accepted, one of 97 is listed.
            if (needed > room)
                cut << QStringLiteral("%1 › %2 \"%3\": needs %4 px, has %5")
                           .arg(e.name, w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                  : w->objectName(),
                                text)
                           .arg(needed)
                           .arg(room);
        }
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void TestGallery::sharedColours()
{
    const QImage image = m_gallery->canvas->grab().toImage();
    // Turns a point in a widget's own coordinates into one on the canvas and reads the colour
    // there, so the checks below need not know where a widget was placed.
    const auto pixelAt = [&](QWidget *w, const QPoint &p) {
        return QColor(image.pixel(w->mapTo(m_gallery->canvas, p)));
    };
    // Inputs: 1 px #d9d9d9 border, 2 px #1c81db once focused or filled.
    QWidget *empty = m_gallery->emptyLine;
    // Sampled at half height, y 15 of 30, away from the corners. Colour at x 0 and white at x 1
    // prove a border of exactly one pixel; for the filled line, white comes only at x 2.
    QCOMPARE(pixelAt(empty, QPoint(0, empty->height() / 2)), QColor(QStringLiteral("#d9d9d9")));
    QCOMPARE(pixelAt(empty, QPoint(1, empty->height() / 2)), QColor(Qt::white));
    // This line is both filled and focused since initTestCase(), so the thick blue border is
    // checked for the two together.
    QWidget *filled = m_gallery->filledLine;
    QCOMPARE(pixelAt(filled, QPoint(0, filled->height() / 2)), QColor(QStringLiteral("#1c81db")));
    QCOMPARE(pixelAt(filled, QPoint(1, filled->height() / 2)), QColor(QStringLiteral("#1c81db")));
    QCOMPARE(pixelAt(filled, QPoint(2, filled->height() / 2)), QColor(Qt::white));

    // Tables: white and #fafafa rows in turn.
    XTableView *table = m_gallery->table;
    QWidget *viewport = table->viewport();
    // A point 4 px inside the right edge of column 3 and 3 px below the top of the row, to read
    // the row's background and not its text. With the widths set in the constructor and no
    // scrolling, x is 260 + 140 - 4 = 396.
    const int x = table->columnViewportPosition(3) + table->columnWidth(3) - 4;
    const QColor first = pixelAt(viewport, QPoint(x, table->rowViewportPosition(0) + 3));
    const QColor second = pixelAt(viewport, QPoint(x, table->rowViewportPosition(1) + 3));
    QCOMPARE(first, QColor(Qt::white));
    // Row 1 takes the second colour; reading rows 0 and 1 is enough to show that the two differ.
    QCOMPARE(second, QColor(QStringLiteral("#fafafa")));
}

NQP_TEST_MAIN(TestGallery)
#include "tst_gallery.moc"
