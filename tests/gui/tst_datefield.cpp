// The date field: a day typed whole, in the locale's short form, as yyyy-mm-dd, as digits alone or as the field
// shows it, becomes that day; anything else is refused in sight; the pop-up moves by year.

#include "platform/Texts.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/DateField.h"

#include "TypeKeys.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2026, 12, 15);

// A form around the field: it counts the Return presses that reach it, as a form's save would see them.
class Form : public QWidget
{
public:
    int returns = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            ++returns;
        QWidget::keyPressEvent(event);
    }
};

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
        QTest::newRow("US short form, four-digit year") << "en_US"
                                                        << "12/01/2019" << dec1;
        QTest::newRow("US short form without leading zeros") << "en_US"
                                                             << "12/1/2019" << dec1;
        QTest::newRow("US short form, two-digit year") << "en_US"
                                                       << "12/1/19" << dec1;
        QTest::newRow("US dashes") << "en_US"
                                   << "12-01-2019" << dec1;
        QTest::newRow("ISO") << "en_US"
                             << "2019-12-01" << dec1;
        QTest::newRow("ISO without leading zeros") << "en_US"
                                                   << "2019-12-1" << dec1;
        QTest::newRow("US digits alone") << "en_US"
                                         << "12012019" << dec1;
        QTest::newRow("US six digits") << "en_US"
                                       << "120119" << dec1;
        QTest::newRow("ISO digits alone") << "en_US"
                                          << "20191201" << dec1;
        QTest::newRow("as the field shows it") << "en_US"
                                               << "Dec 1, 2019" << dec1;
        QTest::newRow("as shown, lower case and spaced") << "en_US"
                                                         << "  dec 1,   2019 " << dec1;
        QTest::newRow("month written out") << "en_US"
                                           << "December 1, 2019" << dec1;
        QTest::newRow("day before month name") << "en_US"
                                               << "1 Dec 2019" << dec1;
        QTest::newRow("two-digit year twenty years ahead") << "en_US"
                                                           << "1/1/46" << QDate(2046, 1, 1);
        QTest::newRow("two-digit year further ahead is last century") << "en_US"
                                                                      << "1/1/47" << QDate(1947, 1, 1);
        QTest::newRow("leap day") << "en_US"
                                  << "2/29/2024" << QDate(2024, 2, 29);
        QTest::newRow("UK short form") << "en_GB"
                                       << "01/12/2019" << dec1;
        QTest::newRow("UK short form, two-digit year") << "en_GB"
                                                       << "1/12/19" << dec1;
        QTest::newRow("UK digits alone") << "en_GB"
                                         << "01122019" << dec1;
        QTest::newRow("UK ISO") << "en_GB"
                                << "2019-12-01" << dec1;
        QTest::newRow("German short form") << "de_DE"
                                           << "01.12.2019" << dec1;
        QTest::newRow("German short form, two-digit year") << "de_DE"
                                                           << "1.12.19" << dec1;
        QTest::newRow("German ISO") << "de_DE"
                                    << "2019-12-01" << dec1;
        QTest::newRow("UK year-first digits where day first is no year") << "en_GB"
                                                                         << "20120509" << QDate(2012, 5, 9);
        QTest::newRow("German year-first digits") << "de_DE"
                                                  << "20120509" << QDate(2012, 5, 9);
        QTest::newRow("US year-first digits") << "en_US"
                                              << "20120509" << QDate(2012, 5, 9);

        QTest::newRow("refused: month 13") << "en_US"
                                           << "13/01/2019" << QDate();
        QTest::newRow("refused: day 32") << "en_US"
                                         << "12/32/2019" << QDate();
        QTest::newRow("refused: no 30 February") << "en_US"
                                                 << "2/30/2024" << QDate();
        QTest::newRow("refused: no 29 February in 2023") << "en_US"
                                                         << "2023-02-29" << QDate();
        QTest::newRow("refused: ISO month 13") << "en_US"
                                               << "2019-13-01" << QDate();
        QTest::newRow("refused: three-digit year") << "en_US"
                                                   << "12/01/201" << QDate();
        QTest::newRow("refused: seven digits") << "en_US"
                                               << "1201201" << QDate();
        QTest::newRow("refused: misspelt month") << "en_US"
                                                 << "Decembr 1, 2019" << QDate();
        QTest::newRow("refused: words") << "en_US"
                                        << "next tuesday" << QDate();
        QTest::newRow("refused: nothing") << "en_US"
                                          << "" << QDate();
        QTest::newRow("refused: UK order is day first") << "en_GB"
                                                        << "12/31/2019" << QDate();
    }

    void reading()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QDate, day);
        const auto read = DateField::read(typed, QLocale(locale), kToday);
        QCOMPARE(read.value_or(QDate()), day);
    }

    // Every form typed key by key into the field, in locales with either order of day and month, then Return or Tab
    // away: a text that names a day is that day, written out in full, and Return goes on to the form; any other
    // text stays as typed, red, with a word on what to type, the field keeps its day and Return goes no further.
    void typedThenLeft_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturn"); // else Tab away
        QTest::addColumn<QDate>("day");     // invalid: no day, stays red
        const QDate dec9(2026, 12, 9), sep12(2026, 9, 12), dec3(2026, 12, 3), mar12(2026, 3, 12);
        struct Form
        {
            const char* typed;
            QDate monthFirst; // en_US
            QDate dayFirst;   // en_GB, de_DE and C
        };
        const Form forms[] = {
            {"12/9/26", dec9, sep12},
            {"12/9/2026", dec9, sep12},
            {"120326", dec3, mar12},
            {"12092026", dec9, sep12},
            {"20261209", dec9, dec9},
            {"20120509", QDate(2012, 5, 9), QDate(2012, 5, 9)}, // day first it is the year 509, which no field takes
            {"2026-12-09", dec9, dec9},
            {"Dec 9, 2026", dec9, dec9},
            {"December 9, 2026", dec9, dec9},
            {"9 Dec 2026", dec9, dec9},
            {"Jan 5 2026", QDate(2026, 1, 5), QDate(2026, 1, 5)},
            {"9.12.26", sep12, dec9},
            {"1.5.26", QDate(2026, 1, 5), QDate(2026, 5, 1)},
            {"hello", {}, {}},
            {"2026-02-30", {}, {}},
            {"13/45/2026", {}, {}},
            {"12/14", {}, {}},
        };
        for (const char* locale : {"en_US", "en_GB", "de_DE", "C"}) {
            for (const Form& form : forms) {
                const QDate day = QLatin1String(locale) == QLatin1String("en_US") ? form.monthFirst : form.dayFirst;
                for (const bool byReturn : {true, false})
                    QTest::addRow("%s %s, %s", locale, form.typed, byReturn ? "Return" : "Tab")
                        << QString::fromLatin1(locale) << QString::fromUtf8(form.typed) << byReturn << day;
            }
        }
        // The locale's own words and the field's own form in them.
        for (const bool byReturn : {true, false}) {
            QTest::addRow("de_DE 9. Dezember 2026, %s", byReturn ? "Return" : "Tab")
                << u"de_DE"_s << u"9. Dezember 2026"_s << byReturn << dec9;
            QTest::addRow("de_DE Dez. 9, 2026, %s", byReturn ? "Return" : "Tab")
                << u"de_DE"_s << u"Dez. 9, 2026"_s << byReturn << dec9;
            // Each locale's own medium form, as the field shows a day there, read back as that day.
            for (const char* locale : {"de_DE", "fr_FR", "en_GB", "ja_JP"}) {
                for (const QDate day : {dec9, QDate(2026, 9, 30)})
                    QTest::addRow("%s as shown %s, %s", locale, qPrintable(day.toString(Qt::ISODate)),
                                  byReturn ? "Return" : "Tab")
                        << QString::fromLatin1(locale) << Texts::mediumDate(day, QLocale(QString::fromLatin1(locale)))
                        << byReturn << day;
            }
        }
    }

    void typedThenLeft()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(bool, byReturn);
        QFETCH(QDate, day);
        const QDate before(2026, 3, 10);
        Form form;
        form.setLocale(QLocale(locale));
        auto* field = new DateField(before, &form);
        field->setToday(kToday);
        auto* next = new QLineEdit(&form);
        next->move(0, 60);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(field->text(), Texts::mediumDate(before, QLocale(locale)));

        field->setFocus();
        field->selectAll();
        typeKeys(field, typed);
        QCOMPARE(field->text(), typed);
        QTest::keyClick(field, byReturn ? Qt::Key_Return : Qt::Key_Tab);
        if (!byReturn)
            QCOMPARE(QApplication::focusWidget(), next);

        if (day.isValid()) {
            QCOMPARE(field->date(), day);
            QCOMPARE(field->day(), std::optional<QDate>(day));
            QCOMPARE(field->text(), Texts::mediumDate(day, QLocale(locale)));
            QVERIFY(!field->refused());
            QVERIFY(field->toolTip().isEmpty());
            QCOMPARE(form.returns, byReturn ? 1 : 0);
        } else {
            QCOMPARE(field->date(), before);
            QCOMPARE(field->day(), std::optional<QDate>());
            QCOMPARE(field->text(), typed);
            QVERIFY(field->refused());
            QCOMPARE(field->palette().color(QPalette::Text), Appearance::color(Appearance::Role::Red));
            QVERIFY(field->toolTip().startsWith(u"Not a date."_s));
            QCOMPARE(form.returns, 0);
        }
        // Leaving it again changes nothing more.
        field->setFocus();
        next->setFocus();
        QCOMPARE(field->date(), day.isValid() ? day : before);
        QCOMPARE(field->refused(), !day.isValid());
    }

    // A red field put right, whichever way: it is no longer red, in its state, its colour and its word, at once.
    void mendedIsNotRed_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("bad");       // typed, then Return
        QTest::addColumn<QString>("mend");      // "calendar": F4, Left, Return; "set": today set from outside
        QTest::addColumn<QString>("typedMend"); // typed after the bad text, key by key
        QTest::addColumn<QDate>("day");
        for (const char* locale : {"en_US", "en_GB", "de_DE"}) {
            const QString l = QString::fromLatin1(locale);
            const QString good = QLocale(l).toString(QDate(2026, 12, 9), QLocale::ShortFormat);
            QTest::addRow("%s: calendar", locale) << l << u"hello"_s << u"calendar"_s << QString() << QDate(2026, 3, 9);
            QTest::addRow("%s: one BackSpace", locale)
                << l << good + u"x"_s << QString() << u"BackSpace"_s << QDate(2026, 12, 9);
            QTest::addRow("%s: typed over", locale) << l << u"hello"_s << QString() << good << QDate(2026, 12, 9);
            QTest::addRow("%s: set from outside", locale) << l << u"hello"_s << u"set"_s << QString() << kToday;
            QTest::addRow("%s: later day, then today set", locale)
                << l << u"2027-01-05"_s << u"set"_s << QString() << kToday;
        }
    }

    void mendedIsNotRed()
    {
        QFETCH(QString, locale);
        QFETCH(QString, bad);
        QFETCH(QString, mend);
        QFETCH(QString, typedMend);
        QFETCH(QDate, day);
        Form form;
        form.setLocale(QLocale(locale));
        auto* field = new DateField(QDate(2026, 3, 10), &form);
        field->setToday(kToday);
        field->refuseAfterToday(u"Still to come."_s);
        auto* next = new QLineEdit(&form);
        next->move(0, 60);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QColor red = Appearance::color(Appearance::Role::Red);

        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, bad);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(field->refused());
        QCOMPARE(field->palette().color(QPalette::Text), red);

        if (mend == u"calendar"_s) {
            QTest::keyClick(field, Qt::Key_F4);
            QTRY_VERIFY(field->calendarWidget() && field->calendarWidget()->isVisible());
            auto* days = field->calendarWidget()->findChild<QTableView*>();
            QTest::keyClick(days, Qt::Key_Left);
            QTest::keyClick(days, Qt::Key_Return);
            QTRY_VERIFY(!field->calendarWidget()->isVisible());
        } else if (mend == u"set"_s) {
            field->setDate(kToday);
        } else if (typedMend == u"BackSpace"_s) {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            field->selectAll();
            QTest::keyClicks(field, typedMend);
        }
        QVERIFY(!field->refused());
        QVERIFY(field->palette().color(QPalette::Text) != red);
        QVERIFY(field->toolTip().isEmpty());
        next->setFocus();
        QCOMPARE(field->date(), day);
        QVERIFY(!field->refused());
        QVERIFY(field->palette().color(QPalette::Text) != red);
    }

    // A field for a day that has come: a later day is refused with its own word, today and earlier are taken.
    void dayAfterToday_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("day"); // invalid: refused
        QTest::newRow("today, two-digit year") << u"12/15/26"_s << kToday;
        QTest::newRow("yesterday") << u"2026-12-14"_s << QDate(2026, 12, 14);
        QTest::newRow("tomorrow") << u"12/16/2026"_s << QDate();
        QTest::newRow("tomorrow, two-digit year") << u"12/16/26"_s << QDate();
        QTest::newRow("next year") << u"Jan 2, 2027"_s << QDate();
    }

    void dayAfterToday()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, day);
        Form form;
        form.setLocale(QLocale(u"en_US"_s));
        auto* field = new DateField(QDate(2026, 3, 10), &form);
        field->setToday(kToday);
        field->refuseAfterToday(u"Still to come."_s);
        auto* next = new QLineEdit(&form);
        next->move(0, 60);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        next->setFocus();
        QCOMPARE(field->refused(), !day.isValid());
        QCOMPARE(field->date(), day.isValid() ? day : QDate(2026, 3, 10));
        QCOMPARE(field->toolTip(), day.isValid() ? QString() : u"Still to come."_s);
        QCOMPARE(form.returns, day.isValid() ? 1 : 0);
        // A day set from outside that the field does not take shows red too, and is not held.
        field->setDate(QDate(2027, 6, 1));
        QVERIFY(field->refused());
        QVERIFY(!field->day());
        QCOMPARE(field->date(), day.isValid() ? day : QDate(2026, 3, 10));
    }

    // Typed into the field: the text is read whole when it is a date, shows red at once when it cannot become one,
    // and stays in sight, refused, when the field is left or Return is pressed on it. A date on its way ("12/01/20"
    // before "12/01/2019") is not taken before it is done.
    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("day");      // the field's date once typed and left; invalid: unchanged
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
        QCOMPARE(field->text(), QStringLiteral("Mar 10, 2026"));

        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), typed);
        QCOMPARE(field->refused(), redAtOnce);
        // A whole day is the field's date as soon as it is typed, so a save that leaves the focus where it is
        // takes it.
        QCOMPARE(field->date(), atOnce ? day : QDate(2026, 3, 10));

        QTest::keyClick(field, Qt::Key_Return);
        other->setFocus();
        if (day.isValid()) {
            QCOMPARE(field->date(), day);
            QCOMPARE(field->text(), QStringLiteral("Dec 1, 2019"));
            QVERIFY(!field->refused());
        } else {
            QCOMPARE(field->date(), QDate(2026, 3, 10));
            QCOMPARE(field->text(), typed);
            QVERIFY(field->refused());
            QVERIFY(!field->toolTip().isEmpty());
            // Put right, it is taken and no longer red.
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("2019-12-01"));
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
        QCOMPARE(field->text(), QString());
        QCOMPARE(field->placeholderText(), QStringLiteral("No date"));
        QVERIFY(!field->day());
        QVERIFY(!field->date().isValid());

        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("12/01/2019"));
        other->setFocus();
        QCOMPARE(field->day(), std::optional<QDate>(QDate(2019, 12, 1)));

        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY(!field->refused());
        other->setFocus();
        QVERIFY(!field->day());
        QVERIFY(!field->date().isValid());
        QVERIFY(!field->refused());
        QCOMPARE(field->text(), QString());
    }

    // A plain text field that keeps a day as yyyy-mm-dd takes one typed like the date field does.
    void plainFieldTakesTypedDays_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept"); // the text once the field is left
        QTest::addColumn<bool>("redAtOnce");
        QTest::addColumn<bool>("red"); // once left
        QTest::newRow("short form") << "12/01/2019"
                                    << "2019-12-01" << false << false;
        QTest::newRow("digits alone") << "12012019"
                                      << "2019-12-01" << false << false;
        QTest::newRow("as the date field shows it") << "Dec 1, 2019"
                                                    << "2019-12-01" << false << false;
        QTest::newRow("yyyy-mm-dd stays") << "2019-12-01"
                                          << "2019-12-01" << false << false;
        QTest::newRow("nothing") << ""
                                 << "" << false << false;
        QTest::newRow("day 41") << "12/41/2019"
                                << "12/41/2019" << true << true;
        QTest::newRow("short of a year") << "12/01/201"
                                         << "12/01/201" << false << true;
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

    // The calendar opens from the field's button, moves by year from the ends of its title, and a day picked in it
    // is the field's day.
    void popUpMovesByYearAndPicks()
    {
        QWidget window;
        auto* field = new DateField(QDate(2019, 12, 1), &window);
        field->setLocale(QLocale(u"en_US"_s));
        QSignalSpy picked(field, &DateField::userDateChanged);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* button = field->findChild<QToolButton*>();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCalendarWidget* calendar = field->calendarWidget();
        QVERIFY(calendar);
        QTRY_VERIFY(calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), QDate(2019, 12, 1));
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

        calendar->setSelectedDate(QDate(2018, 12, 24));
        QTest::keyClick(calendar->findChild<QTableView*>(), Qt::Key_Return);
        QTRY_VERIFY(!calendar->isVisible());
        QCOMPARE(field->date(), QDate(2018, 12, 24));
        QCOMPARE(field->text(), u"Dec 24, 2018"_s);
        QCOMPARE(picked.count(), 1);
    }
};

QTEST_MAIN(TstDateField)
#include "tst_datefield.moc"
