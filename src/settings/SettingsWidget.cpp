#include "SettingsWidget.h"

#include <QFrame>
#include <QHash>
#include <QMetaMethod>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "AccountInfoWidget.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/widgets/TreeWidget.h"

namespace {

// Hands out a reference so that setFactory and clear can assign through it. The index is not
// checked here: callers must pass a kind from 0 to KindCount - 1. Being local to the function, the
// array is built on first use, whenever the first registration comes.
SettingsPageFactory::Factory &factorySlot(SettingsPageFactory::Kind kind)
{
    static SettingsPageFactory::Factory factories[SettingsPageFactory::KindCount];
    return factories[kind];
}

// The member's index in the object's class, by the kind SIGNAL()/SLOT() encode
// in the first character; -1 when it has none.
int memberIndex(const QObject *object, const char *member)
{
    // The test for an empty string matters because the next step reads from member + 1, which
    // would lie past the terminator.
    if (!object || !member || !*member)
        return -1;
    // The index lookups compare signatures as text, so spelling must be evened out first: "f(
    // const QString & )" becomes "f(QString)".
    const QByteArray signature = QMetaObject::normalizedSignature(member + 1);
    const QMetaObject *meta = object->metaObject();
    switch (member[0]) {
    case '1': // SLOT()
        return meta->indexOfSlot(signature.constData());
    case '2': // SIGNAL()
        return meta->indexOfSignal(signature.constData());
    default:
        return -1;
    }
}

} // namespace

// ---------------------------------------------------------------- SettingsPageFactory

void SettingsPageFactory::setFactory(Kind kind, Factory factory)
{
    if (kind >= 0 && kind < KindCount)
        factorySlot(kind) = std::move(factory);
}

SettingsPageFactory::Factory SettingsPageFactory::factory(Kind kind)
{
    if (kind < 0 || kind >= KindCount)
        return Factory();
    return factorySlot(kind);
}

void SettingsPageFactory::clear()
{
    for (int kind = 0; kind < KindCount; ++kind)
        factorySlot(Kind(kind)) = Factory();
}

QString SettingsPageFactory::placeholderName(Kind kind)
{
    // The order follows Kind, since the kind is the index.
    static const char *const kNames[KindCount] = {"senderBookPlaceholder", "receiverBookPlaceholder",
                                                  "importTemplatesPlaceholder", "printTemplatesPlaceholder",
                                                  "monthlyCardsPlaceholder"};
    if (kind < 0 || kind >= KindCount)
        return QString();
    return QString::fromLatin1(kNames[kind]);
}

// ---------------------------------------------------------------- free helpers

bool connectIfPresent(QObject *sender, const char *signal, QObject *receiver, const char *member)
{
    // memberIndex accepts slots as well as signals, so the '2' test is what keeps a SLOT() from
    // being used as the source. The receiving member may be either, which allows passing one
    // signal on as another.
    if (!signal || signal[0] != '2' || memberIndex(sender, signal) < 0 || memberIndex(receiver, member) < 0)
        return false;
    return bool(QObject::connect(sender, signal, receiver, member));
}

bool invokeIfPresent(QObject *object, const char *method)
{
    if (!object)
        return false;
    // The method comes as a bare name, without the SIGNAL()/SLOT() code, while the lookup needs a
    // full signature: "reloadCards" is searched as "reloadCards()". An overload that takes
    // arguments does not match.
    const QByteArray signature = QByteArray(method) + "()";
    if (object->metaObject()->indexOfMethod(signature.constData()) < 0)
        return false;
    // A direct call runs in the calling thread and has finished on return. The result tells
    // whether the call was made, not what the method achieved.
    return QMetaObject::invokeMethod(object, method, Qt::DirectConnection);
}

// ---------------------------------------------------------------- SettingsWidget

SettingsWidget::SettingsWidget(DatabaseOperator *database, QWidget *parent)
    : QWidget(parent), m_database(database), m_mainWindow(parent)
{
    setObjectName(QStringLiteral("SettingsWidget"));

    m_tree = new TreeWidget(this);
    m_tree->setObjectName(QStringLiteral("settingsTree"));
    // At least 180 px; the tree's own width for the language (300 in English) is kept.
    m_tree->setMinimumWidth(qMax(180, m_tree->minimumWidth()));
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("settingsStack"));

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_stack);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 4);
    // Neither side can be dragged down to nothing, so the navigation stays reachable.
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // The index is taken from addWidget and looked up through m_index later, so other code does
    // not depend on stack positions matching the Page values.
    m_index[SenderPage] = m_stack->addWidget(createHostedPage(SettingsPageFactory::SenderBook, this));
    m_index[ReceiverPage] = m_stack->addWidget(createHostedPage(SettingsPageFactory::ReceiverBook, this));
    // Built without a parent, but addWidget gives it to the stack, which then owns and deletes it.
    m_index[ImportTemplatePage] =
        m_stack->addWidget(createHostedPage(SettingsPageFactory::ImportTemplates, nullptr));
    m_index[PrintTemplatePage] = m_stack->addWidget(createHostedPage(SettingsPageFactory::PrintTemplates, this));
    m_index[MonthlyCardPage] = m_stack->addWidget(createHostedPage(SettingsPageFactory::MonthlyCards, this));
    m_accountPage = new AccountInfoWidget(m_database, this);
    m_index[AccountPage] = m_stack->addWidget(m_accountPage);

    // The second-level password switch: the sender address book checks the
    // identity; it answers with its own privacyChanged (passed) or
    // verifyFailed (failed). The receiver address book takes no part.
    QWidget *sender = page(SenderPage);
    connectIfPresent(m_accountPage, SIGNAL(userLogout()), this, SIGNAL(userLogout()));
    if (connectIfPresent(m_accountPage, SIGNAL(privacyChanged(bool)), sender, SLOT(onPrivacyChanged(bool)))) {
        connectIfPresent(sender, SIGNAL(verifyFailed(bool)), m_accountPage, SLOT(onVerifyFailed(bool)));
        connectIfPresent(sender, SIGNAL(privacyChanged(bool)), m_accountPage, SLOT(onPrivacyVerified(bool)));
    }

    connect(m_tree, &TreeWidget::book_sender, this, &SettingsWidget::slot_addr_book_send);
    connect(m_tree, &TreeWidget::book_receiver, this, &SettingsWidget::slot_addr_book_receive);
    connect(m_tree, &TreeWidget::template_import, this, &SettingsWidget::slot_template_import);
    connect(m_tree, &TreeWidget::template_bill_print, this, &SettingsWidget::slot_template_print_bill);
    connect(m_tree, &TreeWidget::manager_monthly, this, &SettingsWidget::slot_manager_monthly);
    connect(m_tree, &TreeWidget::changedSystem, this, &SettingsWidget::slot_changedSystem);

    m_stack->setCurrentIndex(m_index[SenderPage]);
    m_tree->setCurrentItem(m_tree->items.at(TreeWidget::SenderItem));
    m_tree->expandAll();
}

QWidget *SettingsWidget::createHostedPage(SettingsPageFactory::Kind kind, QWidget *parent)
{
    QWidget *page = nullptr;
    // An unregistered factory must not be called, as an empty std::function throws. A factory that
    // returns null is caught by the next test, so this method always gives the stack a widget.
    if (const SettingsPageFactory::Factory factory = SettingsPageFactory::factory(kind))
        page = factory(m_database, parent);
    if (!page) {
        auto *frame = new QFrame(parent);
        frame->setObjectName(SettingsPageFactory::placeholderName(kind));
        page = frame;
    }
    return page;
}

QWidget *SettingsWidget::page(Page which) const
{
    // An enum variable can hold a value outside its list, and here that would read beyond m_index.
    if (which < SenderPage || which > AccountPage)
        return nullptr;
    return m_stack->widget(m_index[which]);
}

void SettingsWidget::showPage(Page which, int treeItem)
{
    m_stack->setCurrentIndex(m_index[which]);
    // A negative treeItem switches the page and leaves the tree selection as it was;
    // slot_addr_book uses this.
    if (treeItem >= 0)
        m_tree->setCurrentItem(m_tree->items.at(treeItem));
    m_tree->viewport()->update();
}

void SettingsWidget::slot_addr_book()
{
    showPage(SenderPage, -1);
}

void SettingsWidget::slot_addr_book_send()
{
    showPage(SenderPage, TreeWidget::SenderItem);
    // Unfolds the address book branch, which showPage does not do.
    m_tree->items.at(TreeWidget::AddressBookItem)->setExpanded(true);
}

void SettingsWidget::slot_addr_book_receive()
{
    showPage(ReceiverPage, TreeWidget::ReceiverItem);
    m_tree->items.at(TreeWidget::AddressBookItem)->setExpanded(true);
}

void SettingsWidget::slot_template_import()
{
    showPage(ImportTemplatePage, TreeWidget::ImportItem);
}

void SettingsWidget::slot_template_print_bill()
{
    showPage(PrintTemplatePage, TreeWidget::PrintItem);
}

void SettingsWidget::slot_manager_monthly()
{
    showPage(MonthlyCardPage, TreeWidget::MonthlyItem);
    // Every visit reloads the card list from the server.
    QWidget *cards = page(MonthlyCardPage);
    // Both calls are direct, so reloadCards has returned before queryHsrRights starts. On a page
    // without these methods they do nothing, and the result is ignored.
    invokeIfPresent(cards, "reloadCards");
    if (GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail))
        invokeIfPresent(cards, "queryHsrRights");
}

void SettingsWidget::slot_changedSystem()
{
    showPage(AccountPage, TreeWidget::SystemItem);
}

void SettingsWidget::refreshDepartments(const QString &deptRelateCode)
{
    const struct
    {
        Page page;
        const char *className;
    } books[] = {{SenderPage, "AddressBookSender"}, {ReceiverPage, "AddressBookReceiver"}};
    for (const auto &book : books) {
        QWidget *widget = page(book.page);
        // The class is compared by name because its header is not included here. Checking the
        // signature beforehand avoids the warning Qt prints when invokeMethod finds no match; a
        // book that fails either test does not stop the other from being refreshed.
        if (!widget || !widget->inherits(book.className)
            || widget->metaObject()->indexOfMethod("initAccountComboBox(QString)") < 0)
            continue;
        QMetaObject::invokeMethod(widget, "initAccountComboBox", Qt::DirectConnection,
                                  Q_ARG(QString, deptRelateCode));
    }
}
