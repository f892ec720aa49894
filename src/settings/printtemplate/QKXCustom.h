/*
 * Declares the layout designer and the record it keeps for each placed field. The strings given to
 * the constructor become records in m_fields, the slots change those records together with their
 * labels, and the result leaves through QKXclose.
 */
#pragma once

#include <QMap>
#include <QStringList>
#include <QTextOption>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class Selection;

// One field placed on the designer's preview.
struct CustomFieldRecord
{
    // Points to a child widget of the designer, which owns it; copying or dropping a record does
    // not delete the label.
    QLabel *label = nullptr;
    // False once the field is unticked; the record stays in the map so that ticking it again
    // restores it.
    bool visible = false;
    bool bold = false;
    int fontSize = 8;
};

// Designer of the custom field layout of a 匿码 150/180/210 label (template
// types 4, 5, 6). The preview is drawn at 4 px/mm from the top-left corner;
// the result is two layout strings (second and third label part).
class QKXCustom : public QWidget
{
    Q_OBJECT

public:
    QKXCustom(int templateType, const QString &secondPart, const QString &thirdPart,
              QWidget *parent = nullptr);
    ~QKXCustom() override;

    static QString fieldCaption(int id);
    static QString fieldSample(int id);

    bool isInDefinableArea(int x, int y, int w, int h, int id) const;
    // Returns false, with both strings empty, after telling the user about a field outside its
    // permitted area.
    bool buildLayoutStrings(QString &secondPart, QString &thirdPart);

    // For tests and the dialog: the parts of the designer.
    QCheckBox *fieldBox(int id) const { return m_boxes.value(id); }
    QLabel *fieldLabel(int id) const;
    const QMap<int, CustomFieldRecord> &fields() const { return m_fields; }
    QComboBox *weightBox() const { return m_weightBox; }
    QComboBox *sizeBox() const { return m_sizeBox; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *backButton() const { return m_backButton; }
    Selection *selection() const { return m_selection; }
    int currentId() const { return m_currentId; }

signals:
    // Emitted with the two layout strings on save and with two empty strings on back.
    void QKXclose(QString secondPart, QString thirdPart);

private slots:
    void slot_fieldClicked(bool checked);
    void slot_fontChanged(int index);
    void slot_saveClicked();
    void slot_backClicked();
    void slot_fieldSelected(QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildControls();
    void loadLayout();
    QLabel *makeFieldLabel(int id);
    void applyFont(const CustomFieldRecord &record);
    void drawLabel150(QPainter &painter);
    void drawLabel180(QPainter &painter);
    void drawLabel210(QPainter &painter);
    void drawCaption(QPainter &painter, const QString &text, double x, double y, double w, double h,
                     bool shifted = true);

    // Pixels per millimetre, used for drawing, loading and saving alike, so a field returns to its
    // place only if it stays constant while the designer is open.
    double m_scale = 4.0;
    QList<QCheckBox *> m_boxes;
    QComboBox *m_weightBox = nullptr;
    QComboBox *m_sizeBox = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_backButton = nullptr;
    QLabel *m_thirdHeading = nullptr;
    QStringList m_captions;
    QStringList m_samples;
    QTextOption m_captionOption;
    QMap<int, CustomFieldRecord> m_fields;
    Selection *m_selection = nullptr;
    // Id of the field the font boxes act on, -1 before the first selection. Hiding that field does
    // not reset it.
    int m_currentId = -1;
    int m_type;
    // Read once by loadLayout() and not updated by later edits.
    QString m_secondPart;
    QString m_thirdPart;
};
