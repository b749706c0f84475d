// A list whose height follows its rows between a least and a most height, and a sheet whose height follows its
// content: nothing squeezed over its neighbour, wrapped texts included.

#include "platform/gui/FittedScrollArea.h"

#include <QDialog>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A sheet: a wrapping text, the list, a message and a button row, like the import sheet and the budget editor.
struct Sheet
{
    QDialog dialog;
    QLabel* intro = nullptr;
    FittedScrollArea* list = nullptr;
    QVBoxLayout* rows = nullptr;
    QLabel* message = nullptr;
    QLabel* buttons = nullptr;

    Sheet()
    {
        dialog.setFixedWidth(500);
        auto* column = new QVBoxLayout(&dialog);
        intro = new QLabel(QString("What comes in and what goes out, line by line. ").repeated(4));
        intro->setWordWrap(true);
        column->addWidget(intro);
        list = new FittedScrollArea(120, 300);
        list->setWindowFollows(true);
        auto* content = new QWidget;
        rows = new QVBoxLayout(content);
        list->setWidget(content);
        column->addWidget(list);
        message = new QLabel;
        message->setWordWrap(true);
        message->hide();
        column->addWidget(message);
        buttons = new QLabel("Cancel  Save");
        column->addWidget(buttons);
    }

    void addRows(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto* row = new QLabel(QString("row %1").arg(i));
            row->setFixedHeight(30);
            rows->addWidget(row);
        }
    }
};

// No two of the sheet's parts overlap, and each lies inside the sheet.
bool laidOutCleanly(const Sheet& s)
{
    const QList<QWidget*> parts{s.intro, s.list, s.message, s.buttons};
    for (QWidget* a : parts) {
        if (a->isHidden())
            continue;
        if (!s.dialog.rect().contains(a->geometry()))
            return false;
        for (QWidget* b : parts)
            if (a != b && !b->isHidden() && a->geometry().intersects(b->geometry()))
                return false;
    }
    return true;
}

} // namespace

class TstWindowFit : public QObject
{
    Q_OBJECT

private slots:
    void listFollowsItsRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("height"); // least, rows, most
        QTest::newRow("one row: the least height") << 1 << "least";
        QTest::newRow("six rows: as tall as the rows") << 6 << "rows";
        QTest::newRow("twenty rows: the most height, and it scrolls") << 20 << "most";
    }

    void listFollowsItsRows()
    {
        QFETCH(int, rows);
        QFETCH(QString, height);
        Sheet s;
        s.dialog.show();
        s.addRows(rows);
        QTRY_VERIFY(s.list->widget()->height() >= rows * 30);
        QTest::qWait(50);
        const int content = s.list->widget()->sizeHint().height();
        const int wanted = height == "least" ? 120 : height == "most" ? 300 : content + 2 * s.list->frameWidth();
        QTRY_COMPARE(s.list->height(), wanted);
        QCOMPARE(s.list->verticalScrollBar()->maximum() > 0, height == "most");
        QVERIFY(laidOutCleanly(s));
    }

    // A message that comes later makes the sheet taller instead of being laid over the list and the buttons.
    void aMessagePushesTheRestDown()
    {
        Sheet s;
        s.dialog.show();
        s.addRows(6);
        QTRY_VERIFY(s.list->height() > 120);
        const int before = s.dialog.height();
        s.message->setText(QString("Eating out is split by what each of its categories actually spent. ").repeated(5));
        s.message->show();
        fitWindowHeight(&s.dialog);
        QTRY_VERIFY(laidOutCleanly(s));
        QVERIFY(s.dialog.height() > before);
        QVERIFY(s.message->height() >= s.message->heightForWidth(s.message->width()));
    }

    void backToTheTop()
    {
        Sheet s;
        s.dialog.show();
        s.addRows(20);
        QTRY_VERIFY(s.list->verticalScrollBar()->maximum() > 0);
        s.list->verticalScrollBar()->setValue(s.list->verticalScrollBar()->maximum());
        s.list->scrollToTopSoon();
        QTRY_COMPARE(s.list->verticalScrollBar()->value(), 0);
    }
};

QTEST_MAIN(TstWindowFit)
#include "tst_windowfit.moc"
