// A picker changes only on a deliberate choice: the wheel turned over one without the focus leaves it alone and
// scrolls the page under it instead. A picker of long names stays a picker's width.

#include "platform/gui/Pickers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <functional>
#include <memory>

namespace {

// A page taller than its scroll area, the picker on it, and a field that can hold the focus instead.
struct Page
{
    QScrollArea area;
    QLineEdit* other = nullptr;
    QWidget* picker = nullptr;
};

// One notch of the wheel, turned toward the person, over the middle of `widget`, as the window system delivers it:
// the application hands it on to the widget's parents until one takes it.
void turnWheel(QWidget* widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(widget, &wheel);
}

} // namespace

class TstPickers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Pickers::wheelOnlyWhenFocused(*qApp);
        Pickers::wheelOnlyWhenFocused(*qApp); // installed once, however often asked
        Pickers::longChoicesCutShort(*qApp);
        Pickers::longChoicesCutShort(*qApp);
    }

    // A card named with 300 characters among the choices: the picker, its window and its open list keep to the most
    // width, the name cut short with its whole text as the tooltip; a picker given its own width keeps it.
    void longChoicesAreCutShort()
    {
        const QString name = QStringLiteral("Holiday ").repeated(37) + QStringLiteral("Trip");
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* picker = new QComboBox;
        picker->addItems({QStringLiteral("Groceries"), name});
        column->addWidget(picker);
        auto* fixed = new QComboBox;
        fixed->addItem(name);
        fixed->setFixedWidth(120);
        column->addWidget(fixed);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int most = picker->fontMetrics().averageCharWidth() * Pickers::kMostCharacters
                         + picker->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, picker) * 2;
        QVERIFY2(picker->width() <= most, qPrintable(QString::number(picker->width())));
        QVERIFY(window.width() <= most + 100);
        QCOMPARE(fixed->width(), 120);
        QCOMPARE(picker->itemData(1, Qt::ToolTipRole).toString(), name);
        QVERIFY(!picker->itemData(0, Qt::ToolTipRole).isValid());
        picker->showPopup();
        QTRY_VERIFY(picker->view()->isVisible());
        QVERIFY2(picker->view()->window()->width() <= most + 100,
                 qPrintable(QString::number(picker->view()->window()->width())));
        picker->hidePopup();
    }

    // A menu of names: an account named with 300 characters (an "&" in it) is cut short, whole in its tooltip; a
    // short name stays as it is.
    void longMenuEntriesAreCutShort()
    {
        const QString name = QStringLiteral("Savings && Holiday ").repeated(16) + QStringLiteral("Trip");
        QMenu menu;
        QAction* shortOne = menu.addAction(QStringLiteral("Checking"));
        QAction* longOne = menu.addAction(name);
        const int most = menu.fontMetrics().averageCharWidth() * Pickers::kMostMenuCharacters;
        QCOMPARE(shortOne->text(), QStringLiteral("Checking"));
        QVERIFY(longOne->text().contains(QChar(0x2026)));
        QVERIFY(menu.fontMetrics().horizontalAdvance(longOne->text()) <= most);
        QCOMPARE(longOne->toolTip(), QString(name).replace(QStringLiteral("&&"), QStringLiteral("&")));
        QVERIFY(menu.sizeHint().width() <= most + 120);
    }

    void wheel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("changes");
        for (const char* kind : {"choices", "spin box", "date"}) {
            QTest::addRow("%s without the focus: the page scrolls", kind)
                << QString::fromLatin1(kind) << false << false;
            QTest::addRow("%s with the focus: it changes", kind) << QString::fromLatin1(kind) << true << true;
        }
    }
    void wheel()
    {
        QFETCH(QString, kind);
        QFETCH(bool, focused);
        QFETCH(bool, changes);

        Page page;
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        page.other = new QLineEdit(content);
        column->addWidget(page.other);
        std::function<QVariant()> value;
        if (kind == "choices") {
            auto* combo = new QComboBox(content);
            combo->addItems({"checking", "savings", "visa"});
            combo->setCurrentIndex(1);
            value = [combo] { return combo->currentIndex(); };
            page.picker = combo;
        } else if (kind == "spin box") {
            auto* spin = new QSpinBox(content);
            spin->setRange(0, 100);
            spin->setValue(50);
            value = [spin] { return spin->value(); };
            page.picker = spin;
        } else {
            auto* date = new QDateEdit(QDate(2026, 6, 15), content);
            value = [date] { return date->date(); };
            page.picker = date;
        }
        column->addWidget(page.picker);
        column->addSpacing(2000);
        page.area.setWidget(content);
        page.area.resize(300, 200);
        page.area.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.area));
        // Turning the wheel never hands a picker the focus.
        QCOMPARE(page.picker->focusPolicy(), Qt::StrongFocus);

        (focused ? page.picker : static_cast<QWidget*>(page.other))->setFocus();
        QTRY_VERIFY(page.picker->hasFocus() == focused);
        const QVariant before = value();
        const int scrolled = page.area.verticalScrollBar()->value();
        turnWheel(page.picker);
        QCOMPARE(value() != before, changes);
        QCOMPARE(page.area.verticalScrollBar()->value() != scrolled, !changes);
    }
};

QTEST_MAIN(TstPickers)
#include "tst_pickers.moc"
