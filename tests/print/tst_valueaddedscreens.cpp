// The value-added panels as drawn: each panel of each tab, in both interface
// languages, keeps its controls inside its frame without overlaps or clipped
// captions. With NQP_SCREENSHOT_DIR set the pictures are saved there.
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "orderform/OtherHmtWidget.h"
#include "orderform/OtherSeasWidget.h"
#include "orderform/other_widget.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

// Builds one panel per data row, shows it and checks the geometry of its child widgets along with
// two sample pixels. Before each row init() sets up the clock, the font and the GlobalData values;
// render() then sets the language, has makePanel() build the panel and takes from controls() the
// widgets to measure. The panel is local to render(), so it is destroyed before cleanup() takes
// that shared state down again. The first check that fails ends its row, while the other rows
// still run.
class ValueAddedScreensTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<ClientFontScope> m_clientFont;
    // Clock::install() is handed the bare pointer, so this object has to stay alive until
    // cleanup() has installed nullptr.
    std::unique_ptr<ManualClock> m_clock;

    // The panel of a tab as its owner sizes it; "checked" ticks every box
    // that can be ticked so that the enabled looks show too.
    static std::unique_ptr<OtherAbstractWidget> makePanel(const QString &kind, bool checked)
    {
        // The panels are created without a parent, which leaves this pointer as their only owner
        // once reset() has taken them.
        std::unique_ptr<OtherAbstractWidget> panel;
        if (kind == QLatin1String("domestic")) {
            auto *p = new other_widget(5, nullptr);
            p->resize(880, 250);
            if (checked) {
                // The answer is queued ahead of the clicks because click() runs directly connected
                // slots before it returns, so a question raised there could not wait for a later
                // line.
                DialogAnswers::queueMessageBox(0);
                for (QCheckBox *box : {p->codBox, p->insuredBox, p->timedDeliveryBox, p->packingBox,
                                       p->paperSignBackBox, p->topayDiscountBox, p->kejBasicBox,
                                       p->freshServiceBox, p->signConfirmBox, p->policyDeliveryBox})
                    box->click();
            }
            panel.reset(p);
        } else {
            CustomsServicePanel *p = nullptr;
            // Any kind other than "domestic" and "overseas" ends up as the OtherHmtWidget, so a
            // misspelt kind would test that panel without complaint.
            if (kind == QLatin1String("overseas"))
                p = new OtherSeasWidget(5, nullptr);
            else
                p = new OtherHmtWidget(5, nullptr);
            p->resize(880, 150);
            if (checked) {
                // click() does nothing on a disabled box, so enabling has to come before the
                // clicks below. signBackBox is enabled here but is not among the boxes clicked.
                for (QCheckBox *box : {p->signConfirmBox, p->signBackBox, p->customsServiceBox})
                    box->setEnabled(true);
                for (QCheckBox *box :
                     {p->codBox, p->insuredBox, p->customsServiceBox, p->signConfirmBox})
                    box->click();
                p->taxPayTypeCombo->setCurrentIndex(0);
                // The cast gives null for an OtherHmtWidget, so the slot is called for the
                // overseas panel alone.
                if (auto *seas = qobject_cast<OtherSeasWidget *>(p))
                    seas->slot_set_fuelSurcbarge(true);
            }
            panel.reset(p);
        }
        return panel;
    }

    // The controls a clerk sees: direct children other than the background,
    // the caption, the rule and the underlines.
    static QList<QWidget *> controls(QWidget *panel)
    {
        QList<QWidget *> list;
        // Direct children share the panel's coordinate system, so their geometries can be compared
        // with the frame and with each other as they are. Widgets nested inside a control, such as
        // the line edit of an editable combo box, stay out of the list.
        for (QWidget *w : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // isVisibleTo() asks whether the widget would show if the panel did, so a control
            // hidden on purpose is skipped whatever the panel's own state. The position test drops
            // whatever sits exactly in the top left corner, so a real control placed there would
            // go unchecked.
            if (!w->isVisibleTo(panel) || w->height() <= 1 || w->pos() == QPoint(0, 0))
                continue;
            auto *label = qobject_cast<QLabel *>(w);
            // A label without text but with a picture is kept and has to respect the frame and its
            // neighbours like any other control.
            if (label && label->text().isEmpty() && label->pixmap(Qt::ReturnByValue).isNull())
                continue; // the rule and background strips
            list.append(w);
        }
        return list;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<TestAppDir>();
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 28), QTime(9, 0)));
        Clock::install(m_clock.get());
        m_clientFont = std::make_unique<ClientFontScope>();
        GlobalData *global = GlobalData::instance();
        // The reset comes before the values below, which it would otherwise wipe, and all of them
        // are in place before render() constructs a panel.
        global->resetForTest();
        global->setMonthlyCards({QStringLiteral("7550000001"), QStringLiteral("7550000002")});
        global->setFeature(GlobalData::Feature_CoupleSend, true);
        global->setFeature(GlobalData::Feature_SignBack, true);
        global->setSignBackImages(
            {{QStringLiteral("C:\\nqp\\images\\回单样例1.png"), QStringLiteral("K1")},
             {QStringLiteral("C:\\nqp\\images\\回单样例2.png"), QStringLiteral("K2")}});
        global->countries = {{QStringLiteral("中国"), QStringLiteral("CN")},
                             {QStringLiteral("中国香港"), QStringLiteral("HK")},
                             {QStringLiteral("美国"), QStringLiteral("US")}};
        global->currencies = {{QStringLiteral("人民币"), QStringLiteral("CNY")},
                              {QStringLiteral("美元"), QStringLiteral("USD")},
                              {QStringLiteral("港币"), QStringLiteral("HKD")}};
        DialogAnswers::clear();
    }

    void cleanup()
    {
        m_clientFont.reset();
        // Uninstalled first and destroyed on the next line, so Clock is never left holding a
        // pointer to a deleted object.
        Clock::install(nullptr);
        m_clock.reset();
        GlobalData::instance()->resetForTest();
        DialogAnswers::clear();
        m_dir.reset();
    }

    void render_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("checked");
        // Three kinds, two languages and two states give twelve rows, with tags such as
        // "overseas-en-checked" or, unticked, "hmt-zh". The tag also becomes part of the picture's
        // file name, so it must stay unique.
        for (const char *kind : {"domestic", "overseas", "hmt"}) {
            for (int language : {0, 2}) {
                for (bool checked : {false, true}) {
                    const QByteArray name = QByteArray(kind) + (language == 2 ? "-en" : "-zh")
                                            + (checked ? "-checked" : "");
                    QTest::newRow(name.constData())
                        << QString::fromLatin1(kind) << language << checked;
                }
            }
        }
    }

    void render()
    {
        QFETCH(QString, kind);
        QFETCH(int, language);
        QFETCH(bool, checked);
        // Set before makePanel(), so that the constructor already sees the row's language.
        GlobalData::instance()->language = language;
        auto panel = makePanel(kind, checked);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        const QImage picture = panel->grab().toImage();
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        // Saved ahead of the layout checks, so a row that fails them still leaves its picture. The
        // directory must already exist, as save() does not create it and the row would fail.
        if (!dir.isEmpty())
            QVERIFY(picture.save(QStringLiteral("%1/valueadded-%2.png")
                                     .arg(dir, QString::fromLatin1(QTest::currentDataTag()))));

        // For the domestic panel this is less than the height of 250 that makePanel() asks for, so
        // a control reaching into the lower part fails even though it is inside the widget.
        const int frameHeight = kind == QLatin1String("domestic") ? 202 : 151;
        const QRect frame(0, 0, 880, frameHeight);
        const QList<QWidget *> shown = controls(panel.get());
        // Without this lower bound an empty list would pass the loop below with nothing checked.
        QVERIFY(shown.size() > 15);
        for (QWidget *w : shown) {
            const QString name =
                w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName();
            QVERIFY2(frame.contains(w->geometry()),
                     qPrintable(QStringLiteral("%1 leaves the frame: %2,%3 %4x%5")
                                    .arg(name)
                                    .arg(w->x())
                                    .arg(w->y())
                                    .arg(w->width())
                                    .arg(w->height())));
            // A caption is not cut: the box or label is as wide as its text
            // needs. The CJK font here stands in for the client's and runs a
            // few pixels wider; a check box's size hint also keeps a margin
            // after its text.
            // In English the captions stay untranslated, so only the Chinese
            // layout is held to its texts.
            const int slack = 4;
            // When false, both casts that depend on it are replaced by null and the caption checks
            // drop out. The date, frame and overlap checks run in either language.
            const bool textsFit = language != GlobalData::Language_English;
            auto *box = textsFit ? qobject_cast<QCheckBox *>(w) : nullptr;
            // With the slack of 4, a box 100 wide passes with a hint of 104 and fails with 105.
            if (box)
                QVERIFY2(box->sizeHint().width() <= box->width() + slack,
                         qPrintable(QStringLiteral("%1 \"%2\" is clipped: %3 > %4")
                                        .arg(name, box->text())
                                        .arg(box->sizeHint().width())
                                        .arg(box->width())));
            // The date shows whole beside the arrows of its edit.
            if (auto *date = qobject_cast<QDateEdit *>(w)) {
                // Taken off the width available to the text: an edit 100 wide has room for a date
                // of up to 80.
                const int arrows = 20;
                QVERIFY2(date->fontMetrics().horizontalAdvance(date->text()) + arrows
                             <= date->width(),
                         qPrintable(QStringLiteral("date \"%1\" is clipped").arg(date->text())));
            }
            auto *label = textsFit ? qobject_cast<QLabel *>(w) : nullptr;
            if (label) {
                // For rich text, text() returns the markup too, and its measured width would say
                // nothing about what is drawn.
                if (label->textFormat() != Qt::RichText && !label->text().isEmpty())
                    QVERIFY2(
                        label->fontMetrics().horizontalAdvance(label->text())
                            <= label->width() + slack,
                        qPrintable(QStringLiteral("label \"%1\" is clipped: %2 > %3")
                                       .arg(label->text())
                                       .arg(label->fontMetrics().horizontalAdvance(label->text()))
                                       .arg(label->width())));
            }
            for (QWidget *other : shown) {
                // Controls that merely touch pass: one at x 0 with width 10 covers 0 to 9, so a
                // neighbour starting at 10 does not intersect it. A pair is exempt as soon as
                // either side is a QLabelTip.
                if (other != w && w->geometry().intersects(other->geometry())
                    && !qobject_cast<QLabelTip *>(w) && !qobject_cast<QLabelTip *>(other)) {
                    const QString otherName = other->objectName().isEmpty()
                                                  ? other->metaObject()->className()
                                                  : other->objectName();
                    auto describe = [](QWidget *x, const QString &n) {
                        auto *l = qobject_cast<QLabel *>(x);
                        const auto g = x->geometry();
                        return QStringLiteral("%1 %2 (%3,%4 %5x%6)")
                            .arg(n, l ? l->text() : QString())
                            .arg(g.x())
                            .arg(g.y())
                            .arg(g.width())
                            .arg(g.height());
                    };
                    QFAIL(
                        qPrintable(describe(w, name) + " overlaps " + describe(other, otherName)));
                }
            }
        }
        // The caption's badge and the white background are drawn.
        QCOMPARE(picture.pixelColor(12, 12), QColor(QStringLiteral("#0e7fde")));
        // Samples near the right edge, 8 rows above the frame's height: row 194 for domestic, 143
        // for the others. These are image pixels, which match widget coordinates only at a device
        // pixel ratio of 1.
        QCOMPARE(picture.pixelColor(870, frameHeight - 8), QColor(Qt::white));
    }
};

NQP_TEST_MAIN(ValueAddedScreensTest)
#include "tst_valueaddedscreens.moc"
