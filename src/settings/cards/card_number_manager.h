#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

struct GatewayReply;
struct MonthlyCardList;
class DatabaseOperator;
class HttpCommObject;
class MonthlyCardDialog;
class MonthlyCardWidget;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;

// The page "月结卡号管理" of the settings page: the account's monthly cards as
// tiles with their review state; apply for a card on the courier's web site,
// add an existing card, choose the default card, delete cards. Every card
// list that arrives is mirrored into cards_settings, GlobalData's approved
// cards and the offered payment methods (MonthlyCardStore).
//
// The page sends nothing by itself: its owner calls reloadCards() (and, with
// the high-speed-rail switch on, queryHsrRights()) whenever it shows the page.
//
// An add that is not accepted is settled by the card list: after a refusal
// (such as "已绑定" of a card an add whose answer was lost did bind) the list
// is read again; after no answer (lost, late, HTTP 500, a body that says
// nothing) the clerk is told what the list holds. The dialog closes when the
// list holds the card, and stays for another try when it does not.
class card_number_manager : public QWidget
{
    Q_OBJECT

public:
    explicit card_number_manager(QWidget *parent = nullptr);
    card_number_manager(DatabaseOperator *database, QWidget *parent);

    // The database whose user file holds cards_settings (not owned); without
    // one the page shows and changes cards but stores nothing.
    void setDatabase(DatabaseOperator *database) { m_database = database; }
    DatabaseOperator *database() const { return m_database; }

    // Places the tiles in the grid for the page's width.
    void layoutTiles();

    // Reply handling of the card requests (reply objects).
    void onCardList(const GatewayReply &reply);
    void onCardAdded(const GatewayReply &reply);
    // sent: the card the default request named; the reply acts on it alone.
    void onDefaultSet(const GatewayReply &reply, const QString &sent);

    // POST of the seven dialog values; false when it could not be sent.
    bool sendAddCard(const QList<QVariant> &values);
    // Blocking POST of the card number; true when the gateway deleted it.
    bool deleteCardOnServer(const QString &cardNumber);

    QList<MonthlyCardWidget *> tiles() const { return m_tiles; }
    // The request object of the add (tests shorten its time-out).
    HttpCommObject *addRequester() const { return m_addRequest; }
    MonthlyCardDialog *openDialog() const;

public slots:
    void reloadCards();
    void queryHsrRights();

private slots:
    void on_m_btn_add_clicked();
    void on_m_btn_apply_clicked();
    void slot_deleteClicked(bool on);
    void slotCommitAddCard();
    void slotSetDefaultCard();
    void on_month_card_delete();
    void slot_networkFinished(int kind, const QByteArray &body);
    void slot_networkError(int kind, const QString &text);
    void slot_hsr_network_finished(const QByteArray &body);
    void slot_hsr_network_error(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Request kinds; each reply comes back with the kind it was sent with,
    // and each kind has a request object (and time-out) of its own.
    enum RequestKind { ListRequest = 0, AddRequest = 1, DefaultRequest = 2 };

    void build();
    HttpCommObject *requestObject(RequestKind kind) const;
    void setEmptyStateVisible(bool visible);
    void placeEmptyState();
    void reenableDialog();
    void closeDialog();
    // The add was not accepted: the list is read again to settle it.
    void settleAdd(bool unanswered);
    // The list read for the settling came (or did not: list null).
    void settleAddByList(const MonthlyCardList *list);
    // Takes the tiles off the page. While a tile's own signal is being handled
    // they are only hidden and kept; they are freed (deleteLater) once no
    // tile handler runs any more.
    void retireTiles();
    void releaseRetiredTiles();

    // Counts the handlers of tile signals that are running (they may wait in a
    // message box or a blocking request).
    struct TileHandlerScope
    {
        explicit TileHandlerScope(card_number_manager *page);
        ~TileHandlerScope();
        QPointer<card_number_manager> page;
    };

    DatabaseOperator *m_database = nullptr;
    QList<MonthlyCardWidget *> m_tiles;
    QList<QPointer<MonthlyCardWidget>> m_retiredTiles;
    HttpCommObject *m_listRequest = nullptr;
    HttpCommObject *m_addRequest = nullptr;
    HttpCommObject *m_defaultRequest = nullptr;
    QString m_defaultSent; // the card the default request on its way names
    QString m_addSent;     // the card the last add named
    enum class AddSettle { None, Refused, Unanswered };
    AddSettle m_addSettle = AddSettle::None;
    HttpCommObject *m_deleteRequest = nullptr;
    HttpCommObject *m_hsrRequest = nullptr;
    int m_tileHandlers = 0;
    bool m_deleting = false;
    QPointer<MonthlyCardDialog> m_dialog;

    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_content = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QLabel *m_emptyPicture = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_tileContainer = nullptr;
    QGridLayout *m_grid = nullptr;
};
