#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QWidget>

class QPushButton;
class RichButton;

// Tiles that act as one choice: a click selects the clicked tile (light blue)
// and unselects the others (white). The group does not own its tiles.
class ToolBtnGroup : public QObject
{
    Q_OBJECT

public:
    explicit ToolBtnGroup(QObject *parent = nullptr) : QObject(parent) {}

    // A negative id, a missing tile or an id already taken adds nothing.
    void addButton(RichButton *button, int id);
    // The first selected tile's id in id order; -1 when none is selected.
    int checkedId() const;
    RichButton *button(int id) const { return m_buttons.value(id); }

signals:
    // After every click on a grouped tile.
    void selected();

private:
    void select(RichButton *clicked);

    QMap<int, RichButton *> m_buttons;
};

// The tools window's driver downloads: five label printer models as tiles;
// "下载" opens the selected model's link (config.json "tool" section, else
// the built-in one) in the system's web browser.
class PrintDriver : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kModelCount = 5;

    explicit PrintDriver(QWidget *parent = nullptr);

    // The link of a model (id 0 to 4); empty for any other id or a
    // configured value that is not a text.
    static QString driverUrl(int id);
    // The built-in link of a model.
    static QString defaultDriverUrl(int id);

    ToolBtnGroup *group() const { return m_group; }
    QPushButton *downloadButton() const { return m_downloadButton; }

public slots:
    void slotClicked();

private:
    ToolBtnGroup *m_group = nullptr;
    QPushButton *m_downloadButton = nullptr;
};
