#include "PrintConfirmDialog.h"

#include "platform/DialogAnswers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPointer<PrintConfirmDialog> &openDialog()
{
    static QPointer<PrintConfirmDialog> dialog;
    return dialog;
}

PrintConfirmDialog::Answered &openAnswered()
{
    static PrintConfirmDialog::Answered answered;
    return answered;
}

} // namespace

void PrintConfirmDialog::present(const QList<PrintedOrder> &orders, Answered answered)
{
    if (orders.isEmpty())
        return;
    if (DialogAnswers::isScripted()) {
        PrintConfirm confirm(orders);
        PrintConfirm::noteShown(confirm.text());
        QStringList cameOut;
        if (PrintConfirm::takeAnswer(&cameOut)) {
            confirm.tickNumbers(cameOut);
            const QList<qint64> printed = confirm.printed();
            const QList<qint64> notPrinted = confirm.notPrinted();
            // As a window answers: after the call that put the question.
            QTimer::singleShot(0, qApp, [answered, printed, notPrinted] {
                answered(printed, notPrinted);
            });
            return;
        }
    }
    openAnswered() = std::move(answered);
    PrintConfirmDialog *dialog = openDialog();
    if (!dialog) {
        // No parent: it is nobody's child window, to go with it.
        dialog = new PrintConfirmDialog(nullptr);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Open, it keeps the program from ending no more than a box does.
        dialog->setAttribute(Qt::WA_QuitOnClose, false);
        connect(dialog, &PrintConfirmDialog::answered, dialog,
                [](const QList<qint64> &printed, const QList<qint64> &notPrinted) {
                    if (openAnswered())
                        openAnswered()(printed, notPrinted);
                });
        openDialog() = dialog;
    }
    dialog->setOrders(orders);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void PrintConfirmDialog::withdraw()
{
    openAnswered() = nullptr;
    if (PrintConfirmDialog *dialog = openDialog())
        dialog->close();
}

PrintConfirmDialog *PrintConfirmDialog::current()
{
    return openDialog();
}

PrintConfirmDialog::PrintConfirmDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(PrintConfirm::title());
    setWindowModality(Qt::NonModal);
    // A window group of its own: a modal window elsewhere in the program
    // (打印核对, a print dialog, a box) does not keep the clerk from it.
    setAttribute(Qt::WA_GroupLeader);
    m_question = new QLabel(this);
    m_question->setWordWrap(true);
    m_list = new QListWidget(this);
    // An order of many labels reads whole, on as many lines as it needs.
    m_list->setWordWrap(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_confirmButton = new QPushButton(tr("确认"), this);
    m_laterButton = new QPushButton(tr("稍后确认"), this);
    // Enter answers nothing: only a click on 确认 does.
    for (QPushButton *button : {m_confirmButton, m_laterButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_confirmButton);
    buttons->addWidget(m_laterButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_question);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(720, 460);

    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!m_filling)
            m_confirm.setCameOut(m_list->row(item), item->checkState() == Qt::Checked);
    });
    connect(m_confirmButton, &QPushButton::clicked, this, [this] {
        emit answered(m_confirm.printed(), m_confirm.notPrinted());
        close();
    });
    connect(m_laterButton, &QPushButton::clicked, this, &QDialog::close);
}

void PrintConfirmDialog::setOrders(const QList<PrintedOrder> &orders)
{
    m_confirm.setOrders(orders);
    m_question->setText(m_confirm.question());
    m_filling = true;
    m_list->clear();
    for (int i = 0; i < m_confirm.size(); ++i) {
        auto *item = new QListWidgetItem(m_confirm.line(i), m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(m_confirm.item(i).cameOut ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

void PrintConfirmDialog::keyPressEvent(QKeyEvent *event)
{
    // A stray Escape leaves the question open: 稍后确认 does that.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
