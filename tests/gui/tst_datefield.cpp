// The date field: a day typed whole, in the locale's short form, as yyyy-mm-dd, as digits alone or as the field
// shows it, becomes that day; anything else is refused in sight; the pop-up moves by year.

#include "platform/gui/Appearance.h"
#include "platform/gui/DateField.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

namespace {

const QDate kToday(2026, 12, 15);

QLineEdit* edit(DateField* field)
{
    return field->findChild<QLineEdit*>();
}

} // namespace

class TstDateField : public QObject
{
    Q_OBJECT

private slots:
    void reading_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("day"); // invalid: not a date
        const QDate dec1(2019, 12, 1);
        QTest::newRow("US short form, four-digit year") << "en_US" << "12/01/2019" << dec1;
        QTest::newRow("US short form without leading zeros") << "en_US" << "12/1/2019" << dec1;
        QTest::newRow("US short form, two-digit year") << "en_US" << "12/1/19" << dec1;
        QTest::newRow("US dashes") << "en_US" << "12-01-2019" << dec1;
        QTest::newRow("ISO") << "en_US" << "2019-12-01" << dec1;
        QTest::newRow("ISO without leading zeros") << "en_US" << "2019-12-1" << dec1;
        QTest::newRow("US digits alone") << "en_US" << "12012019" << dec1;
        QTest::newRow("US six digits") << "en_US" << "120119" << dec1;
        QTest::newRow("ISO digits alone") << "en_US" << "20191201" << dec1;
        QTest::newRow("as the field shows it") << "en_US" << "Dec 1, 2019" << dec1;
        QTest::newRow("as shown, lower case and spaced") << "en_US" << "  dec 1,   2019 " << dec1;
        QTest::newRow("month written out") << "en_US" << "December 1, 2019" << dec1;
        QTest::newRow("day before month name") << "en_US" << "1 Dec 2019" << dec1;
        QTest::newRow("two-digit year twenty years ahead") << "en_US" << "1/1/46" << QDate(2046, 1, 1);
        QTest::newRow("two-digit year further ahead is last century") << "en_US" << "1/1/47" << QDate(1947, 1, 1);
        QTest::newRow("leap day") << "en_US" << "2/29/2024" << QDate(2024, 2, 29);
        QTest::newRow("UK short form") << "en_GB" << "01/12/2019" << dec1;
        QTest::newRow("UK short form, two-digit year") << "en_GB" << "1/12/19" << dec1;
        QTest::newRow("UK digits alone") << "en_GB" << "01122019" << dec1;
        QTest::newRow("UK ISO") << "en_GB" << "2019-12-01" << dec1;
        QTest::newRow("German short form") << "de_DE" << "01.12.2019" << dec1;
        QTest::newRow("German short form, two-digit year") << "de_DE" << "1.12.19" << dec1;
        QTest::newRow("German ISO") << "de_DE" << "2019-12-01" << dec1;

        QTest::newRow("refused: month 13") << "en_US" << "13/01/2019" << QDate();
        QTest::newRow("refused: day 32") << "en_US" << "12/32/2019" << QDate();
        QTest::newRow("refused: no 30 February") << "en_US" << "2/30/2024" << QDate();
        QTest::newRow("refused: no 29 February in 2023") << "en_US" << "2023-02-29" << QDate();
        QTest::newRow("refused: ISO month 13") << "en_US" << "2019-13-01" << QDate();
        QTest::newRow("refused: three-digit year") << "en_US" << "12/01/201" << QDate();
        QTest::newRow("refused: seven digits") << "en_US" << "1201201" << QDate();
        QTest::newRow("refused: misspelt month") << "en_US" << "Decembr 1, 2019" << QDate();
        QTest::newRow("refused: words") << "en_US" << "next tuesday" << QDate();
        QTest::newRow("refused: nothing") << "en_US" << "" << QDate();
        QTest::newRow("refused: UK order is day first") << "en_GB" << "12/31/2019" << QDate();
    }

    void reading()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QDate, day);
        const auto read = DateField::read(typed, QLocale(locale), kToday);
        QCOMPARE(read.value_or(QDate()), day);
    }

    // Typed into the field: the text is read whole when it is a date, shows red at once when it cannot become one,
    // and stays in sight, refused, when the field is left or Return is pressed on it. A date on its way ("12/01/20"
    // before "12/01/2019") is not taken before it is done.
    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("day");     // the field's date once typed and left; invalid: unchanged
        QTest::addColumn<bool>("redAtOnce"); // refused before the field is left
        QTest::addColumn<bool>("atOnce");    // the field's date before it is left
        QTest::newRow("short form") << "12/01/2019" << QDate(2019, 12, 1) << false << true;
        QTest::newRow("ISO") << "2019-12-01" << QDate(2019, 12, 1) << false << true;
        QTest::newRow("digits alone") << "12012019" << QDate(2019, 12, 1) << false << true;
        QTest::newRow("as shown") << "Dec 1, 2019" << QDate(2019, 12, 1) << false << true;
        QTest::newRow("day 41") << "12/41/2019" << QDate() << true << false;
        QTest::newRow("letters") << "soon" << QDate() << true << false;
        QTest::newRow("before the earliest day the field takes") << "01/01/1700" << QDate() << true << false;
        QTest::newRow("short of a year") << "12/01/201" << QDate() << false << false;
        QTest::newRow("two-digit year, taken when left") << "12/01/19" << QDate(2019, 12, 1) << false << false;
    }

    void typing()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, day);
        QFETCH(bool, redAtOnce);
        QFETCH(bool, atOnce);
        QWidget window;
        auto* field = new DateField(QDate(2026, 3, 10), &window);
        field->setLocale(QLocale(QStringLiteral("en_US")));
        field->setDate(QDate(2026, 3, 10));
        auto* other = new QLineEdit(&window);
        other->move(0, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(edit(field)->text(), QStringLiteral("Mar 10, 2026"));

        field->setFocus();
        edit(field)->selectAll();
        QTest::keyClicks(edit(field), typed);
        QCOMPARE(edit(field)->text(), typed);
        QCOMPARE(field->refused(), redAtOnce);
        // A whole day is the field's date as soon as it is typed, so a save that leaves the focus where it is
        // takes it.
        QCOMPARE(field->date(), atOnce ? day : QDate(2026, 3, 10));

        QTest::keyClick(edit(field), Qt::Key_Return);
        other->setFocus();
        if (day.isValid()) {
            QCOMPARE(field->date(), day);
            QCOMPARE(edit(field)->text(), QStringLiteral("Dec 1, 2019"));
            QVERIFY(!field->refused());
        } else {
            QCOMPARE(field->date(), QDate(2026, 3, 10));
            QCOMPARE(edit(field)->text(), typed);
            QVERIFY(field->refused());
            QVERIFY(!field->toolTip().isEmpty());
            // Put right, it is taken and no longer red.
            field->setFocus();
            edit(field)->selectAll();
            QTest::keyClicks(edit(field), QStringLiteral("2019-12-01"));
            QVERIFY(!field->refused());
            other->setFocus();
            QCOMPARE(field->date(), QDate(2019, 12, 1));
        }
    }

    // A field that may hold no day: emptied, it shows so and gives none; a day typed into it is taken.
    void noDay()
    {
        QWidget window;
        auto* field = new DateField(QDate(2026, 3, 10), &window);
        field->setLocale(QLocale(QStringLiteral("en_US")));
        field->allowNoDay(QStringLiteral("No date"));
        field->setDay(std::nullopt);
        auto* other = new QLineEdit(&window);
        other->move(0, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(edit(field)->text(), QStringLiteral("No date"));
        QVERIFY(!field->day());

        field->setFocus();
        edit(field)->selectAll();
        QTest::keyClicks(edit(field), QStringLiteral("12/01/2019"));
        other->setFocus();
        QCOMPARE(field->day(), std::optional<QDate>(QDate(2019, 12, 1)));

        field->setFocus();
        edit(field)->selectAll();
        QTest::keyClick(edit(field), Qt::Key_Backspace);
        QVERIFY(!field->refused());
        other->setFocus();
        QVERIFY(!field->day());
        QVERIFY(!field->refused());
        QCOMPARE(edit(field)->text(), QStringLiteral("No date"));
    }

    // A plain text field that keeps a day as yyyy-mm-dd takes one typed like the date field does.
    void plainFieldTakesTypedDays_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept"); // the text once the field is left
        QTest::addColumn<bool>("redAtOnce");
        QTest::addColumn<bool>("red");     // once left
        QTest::newRow("short form") << "12/01/2019" << "2019-12-01" << false << false;
        QTest::newRow("digits alone") << "12012019" << "2019-12-01" << false << false;
        QTest::newRow("as the date field shows it") << "Dec 1, 2019" << "2019-12-01" << false << false;
        QTest::newRow("yyyy-mm-dd stays") << "2019-12-01" << "2019-12-01" << false << false;
        QTest::newRow("nothing") << "" << "" << false << false;
        QTest::newRow("day 41") << "12/41/2019" << "12/41/2019" << true << true;
        QTest::newRow("short of a year") << "12/01/201" << "12/01/201" << false << true;
    }

    void plainFieldTakesTypedDays()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, redAtOnce);
        QFETCH(bool, red);
        QWidget window;
        auto* field = new QLineEdit(&window);
        field->setLocale(QLocale(QStringLiteral("en_US")));
        DateField::takeTypedDays(field);
        auto* other = new QLineEdit(&window);
        other->move(0, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor plain = field->palette().color(QPalette::Text);
        const QColor refused = Appearance::color(Appearance::Role::Red);
        field->setFocus();
        QTest::keyClicks(field, typed);
        QCOMPARE(field->palette().color(QPalette::Text), redAtOnce ? refused : plain);
        other->setFocus();
        QCOMPARE(field->text(), kept);
        QCOMPARE(field->palette().color(QPalette::Text), red ? refused : plain);
    }

    void popUpMovesByYear()
    {
        DateField field(QDate(2019, 12, 1));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(field.width() - 6, field.height() / 2));
        QCalendarWidget* calendar = field.calendarWidget();
        QVERIFY(calendar);
        calendar->setCurrentPage(2019, 12);
        auto* back = calendar->findChild<QToolButton*>(QStringLiteral("previousYear"));
        auto* on = calendar->findChild<QToolButton*>(QStringLiteral("nextYear"));
        QVERIFY(back && on);
        QTRY_VERIFY(back->isVisible() && on->isVisible());
        back->click();
        back->click();
        QCOMPARE(calendar->yearShown(), 2017);
        QCOMPARE(calendar->monthShown(), 12);
        on->click();
        QCOMPARE(calendar->yearShown(), 2018);
    }
};

QTEST_MAIN(TstDateField)
#include "tst_datefield.moc"
