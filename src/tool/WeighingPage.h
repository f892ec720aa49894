#pragma once

// The page 称重操作 of the weighing tool: the scale on a serial port, the
// waybill, child waybills, weight and volumetric inputs, the submission to the
// gateway (or the record kept for review) and the paged list of weighing
// records.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "WeighingLogic.h"
#include "WeighingTables.h"

class DatabaseOperator;
class HttpThread;
class PageJumper;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMediaPlayer;
class QPushButton;
class QSerialPort;
class QTimer;
class QTreeWidget;
class WeighingSettler;
namespace WeighingSettle {
struct Outcome;
}

// The serial ports the port box offers: the system's ports, then the names a
// test adds (pseudo terminals are not listed by the system).
namespace ScalePorts {
QStringList names();
void setExtraNames(const QStringList &names);
} // namespace ScalePorts

class QKXWeightActionSqlQueryModel : public QKXWeightSqlQueryModel
{
    Q_OBJECT

public:
    explicit QKXWeightActionSqlQueryModel(QObject *parent = nullptr)
        : QKXWeightSqlQueryModel(parent)
    {
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

class QKXWeightAction : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;

    // db: the store whose user file holds the records and configurations.
    explicit QKXWeightAction(DatabaseOperator *db, QWidget *parent = nullptr);
    ~QKXWeightAction() override;

    // Refills the configuration box, then the list (the frame's 称重操作).
    void refreshConfigurations();
    void refreshView();
    void refreshCount();
    void showPage(uint page);
    // Sends the weighing; false when it was refused before anything was sent.
    bool submitWeighing();
    void playSound(bool success);

    QKXWeightActionSqlQueryModel *model() const { return m_model; }
    HttpThread *requestThread() const { return m_thread; }
    // A run of weighings is on its way (its answers not yet taken in), or a
    // weighing waits for the next run.
    bool weighingsOnTheirWay() const;
    // Settles the weighings whose answer never came.
    WeighingSettler *settler() const { return m_settler; }
    QSerialPort *port() const { return m_port; }
    QMediaPlayer *player() const { return m_player; }
    // The file of the last sound played; empty when none played.
    QString lastSoundFile() const { return m_lastSound; }
    int soundsPlayed() const { return m_soundsPlayed; }
    QString employeeCode() const { return m_employee; }
    QString outletCode() const { return m_outlet; }

public slots:
    void slotWeightWayComboBox(int index);
    void slotChooseVolume();
    void slotBussinessComboBox(const QString &name);
    void slotLightWeight(bool checked);
    void slotTextChanged();
    void slotDefaultVolume(bool checked);
    void slotComPortChanged(const QString &name);
    void slotAutoSubmit();
    void slotAutoSubmitCheck(bool checked);
    void slotMannualCheck(bool checked);
    void slotAddSubWaybll();
    void slotMannualSubmit();
    void slot_threadFinished();
    void slotReset();
    void slotReadCom();
    void slotLightThrowWeightChanged(int index);
    // An error of the open port (QSerialPort::SerialPortError): one that
    // repeats (the scale unplugged) closes the port and tells the clerk.
    void slotPortError(int error);

private:
    // A weighing of the waybill is out and not settled: it is settled (unless
    // it is on its way) and the clerk told to wait; true then, and when the
    // marks could not be read (the clerk is told so).
    bool refuseStillOut(const QString &waybill);
    void settled(const WeighingSettle::Outcome &outcome);
    // The waybill column as wide as its numbers and its title; the reasons
    // column as its texts, up to a limit.
    void fitWaybillColumn();
    // The log line of a weighing: "运单号：%1，业务类型：%2".
    QString weighingLogText(const QString &waybill) const;
    void setupUi();
    void init();
    void fillConfigurations();
    void applyWeighWayWidths(bool defaultWay);
    void clearInputs(bool withWeight);
    // 提交: the checks, then the weighing sent or kept for review; false when
    // a check refused it.
    bool manualSubmit();
    Weighing::Input currentInput() const;
    void startRun(const QList<Weighing::Input> &weighings);
    void info(const QString &text);
    void ask(const QString &text);
    QString expressTypeData() const;

    DatabaseOperator *m_db;
    QString m_listSql;
    // prd_id → business_name as stored: the log names the express type so
    // whatever the interface language.
    QHash<int, QString> m_businessNames;
    HttpThread *m_thread = nullptr;
    QString m_employee;
    QString m_outlet;
    QSerialPort *m_port = nullptr;
    QTimer *m_readTimer = nullptr;
    QMediaPlayer *m_player = nullptr;
    QString m_lastSound;
    int m_soundsPlayed = 0;
    // The weighings of the run on its way, and those waiting for the next.
    QList<Weighing::Input> m_inRun;
    QList<Weighing::Input> m_waiting;
    WeighingSettler *m_settler = nullptr;

    QComboBox *m_configBox = nullptr;
    QLineEdit *m_cardEdit = nullptr;
    QComboBox *m_portBox = nullptr;
    QComboBox *m_wayBox = nullptr;
    QLineEdit *m_defaultWeightEdit = nullptr;
    QLabel *m_defaultKg = nullptr;
    QLabel *m_waybillCaption = nullptr;
    QLineEdit *m_waybillEdit = nullptr;
    QLineEdit *m_childEdit = nullptr;
    QTreeWidget *m_childList = nullptr;
    QLineEdit *m_weightEdit = nullptr;
    QComboBox *m_expressBox = nullptr;
    QComboBox *m_divisorBox = nullptr;
    QLineEdit *m_lightWeightEdit = nullptr;
    QWidget *m_dimensionRow = nullptr;
    QLineEdit *m_lengthEdit = nullptr;
    QLineEdit *m_widthEdit = nullptr;
    QLineEdit *m_heightEdit = nullptr;
    QLineEdit *m_volumeEdit = nullptr;
    QCheckBox *m_defaultVolumeBox = nullptr;
    QPushButton *m_chooseButton = nullptr;
    QCheckBox *m_soundBox = nullptr;
    QCheckBox *m_autoBox = nullptr;
    QCheckBox *m_manualBox = nullptr;
    QCheckBox *m_lightBox = nullptr;
    QPushButton *m_submitButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    QKXTableView *m_table = nullptr;
    QKXWeightActionSqlQueryModel *m_model = nullptr;
    PageJumper *m_pager = nullptr;
    QLabel *m_countLabel = nullptr;
};
