/*
 * Checks the pure helpers of BoardPaper: how a card colour string becomes a two-tone paper with
 * ink, tape and chip colours in light and dark mode, the tilt picked from a card id, the short
 * relative-time wording, and which typed links are passed to an opener function. Each data-driven
 * test fills a table in its _data slot, and the matching slot reads one row at a time through
 * QFETCH. Colours are compared as text built by rgb, so fractional channel values can be matched
 * exactly to a tenth.
 */
#include "board/BoardPaper.h"

#include <QLocale>
#include <QtTest>

#include <cmath>

namespace {

QString rgb(const QColor& c)
{
    return QStringLiteral("%1,%2,%3@%4")
        .arg(c.redF() * 255, 0, 'f', 1)
        .arg(c.greenF() * 255, 0, 'f', 1)
        .arg(c.blueF() * 255, 0, 'f', 1)
        .arg(c.alphaF(), 0, 'f', 2);
}

} // namespace

class TstBoardPaper : public QObject
{
    Q_OBJECT
private slots:
    // Fixes the default locale for every test so that formatted numbers and relative wording match
    // the English strings in the tables.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void paper_data();
    void paper();
    void inkTapeAndChip();
    void tilt_data();
    void tilt();
    void relative_data();
    void relative();
    void open_data();
    void open();
};

void TstBoardPaper::paper_data()
{
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("bottom");

    // 221,106,82 moved 62% (top) and 48% (bottom) of the way to white.
    QTest::newRow("coral, light") << "#dd6a52" << false << "242.1,198.4,189.3@1.00"
                                  << "237.3,177.5,165.0@1.00";
    // Traced for the red channel of the top tone: 221 + (255 − 221) × 0.62 = 242.08, shown as
    // 242.1. Without the hash the same six digits give the same paper.
    QTest::newRow("no hash, same paper") << "dd6a52" << false << "242.1,198.4,189.3@1.00"
                                         << "237.3,177.5,165.0@1.00";
    // Leading and trailing spaces and tabs are stripped before the colour is read.
    QTest::newRow("blanks and tabs around") << " \t#dd6a52 " << false << "242.1,198.4,189.3@1.00"
                                            << "237.3,177.5,165.0@1.00";
    // Toward 0.12 grey (30.6 of 255): 62% for the top, 72% for the bottom.
    QTest::newRow("coral, dark") << "#dd6a52" << true << "103.0,59.3,50.1@1.00"
                                 << "83.9,51.7,45.0@1.00";
    // A code that is not six digits is refused and the amber paper is used, as it is for an empty
    // string in both modes.
    QTest::newRow("five digits is amber") << "#dd6a5" << false << "255.0,233.0,163.0@1.00"
                                          << "255.0,212.0,94.0@1.00";
    QTest::newRow("empty is amber") << "" << false << "255.0,233.0,163.0@1.00"
                                    << "255.0,212.0,94.0@1.00";
    QTest::newRow("empty is amber, dark") << "" << true << "125.0,98.0,23.0@1.00"
                                          << "90.0,70.0,13.0@1.00";
    // A trailing line break is not stripped like blanks are, so the colour is unreadable and falls
    // back to amber.
    QTest::newRow("line break is not trimmed") << "#dd6a52\n"
                                               << false << "255.0,233.0,163.0@1.00"
                                               << "255.0,212.0,94.0@1.00";
    // Six characters that are not hexadecimal read as the digits before the first other one: 0xdd here.
    QTest::newRow("digits then junk") << "dd zzz" << false << "158.1,158.1,242.1@1.00"
                                      << "122.4,122.4,237.3@1.00";
    // With no digits the colour reads as black: 0 + 255 × 0.62 = 158.1 for the top and 255 × 0.48
    // = 122.4 for the bottom, on every channel.
    QTest::newRow("no digits: mixed from black") << "zzzzzz" << false << "158.1,158.1,158.1@1.00"
                                                 << "122.4,122.4,122.4@1.00";
}

// Reads one row and compares both tones through rgb, so any channel that differs once rounded to a
// tenth fails.
void TstBoardPaper::paper()
{
    QFETCH(QString, color);
    QFETCH(bool, dark);
    const BoardPaper::Paper paper = BoardPaper::tinted(color, dark);
    QFETCH(QString, top);
    QFETCH(QString, bottom);
    QCOMPARE(rgb(paper.top), top);
    QCOMPARE(rgb(paper.bottom), bottom);
}

// The light case uses a readable colour and the dark case an unreadable one; both still get their
// mode's ink, tape and chip colours.
void TstBoardPaper::inkTapeAndChip()
{
    const auto light = BoardPaper::tinted(QStringLiteral("#5cae83"), false);
    QCOMPARE(light.ink, QColor(43, 36, 23));
    QCOMPARE(rgb(light.tape), QStringLiteral("255.0,255.0,255.0@0.50"));
    QCOMPARE(rgb(light.chip), QStringLiteral("0.0,0.0,0.0@0.10"));
    const auto dark = BoardPaper::tinted(QStringLiteral("bogus"), true);
    QCOMPARE(dark.ink, QColor(246, 240, 228));
    QCOMPARE(rgb(dark.tape), QStringLiteral("255.0,255.0,255.0@0.16"));
    QCOMPARE(rgb(dark.chip), QStringLiteral("255.0,255.0,255.0@0.16"));
}

void TstBoardPaper::tilt_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<double>("degrees");
    // An empty id sums to zero, so it takes the same angle as "F", whose 70 mod 7 is also 0.
    QTest::newRow("empty id") << "" << -1.05;
    QTest::newRow("sum 0 mod 7 ('F' is 70)") << "F" << -1.05;
    QTest::newRow("sum 1 mod 7 ('G' is 71)") << "G" << -0.7;
    QTest::newRow("sum 3 mod 7 ('I' is 73)") << "I" << 0.0;
    QTest::newRow("sum 6 mod 7 ('L' is 76)") << "L" << 1.05;
    // A character outside the basic plane counts once, by its scalar value (0x1F525 = 128293, 128293 mod 7 = 4).
    QTest::newRow("emoji counts by scalar") << "🔥" << 0.35;
}

// Compares within 1e-9 instead of exactly because the angle is a computed double; on failure the
// actual value is printed.
void TstBoardPaper::tilt()
{
    QFETCH(QString, id);
    QFETCH(double, degrees);
    QVERIFY2(std::abs(BoardPaper::tilt(id) - degrees) < 1e-9, qPrintable(QString::number(BoardPaper::tilt(id))));
}

// Anything under a minute, and any time in the future, reads "just now". Past that the largest
// whole unit is used: 65 days reads as 2 months and 400 days as 1 year. Only "day" takes a plural
// word; the other units are abbreviated.
void TstBoardPaper::relative_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");
    QTest::newRow("59 s ago") << qint64(59) << "just now";
    QTest::newRow("10 min ahead") << qint64(-600) << "just now";
    QTest::newRow("a minute") << qint64(60) << "1 min. ago";
    QTest::newRow("5 minutes") << qint64(5 * 60) << "5 min. ago";
    QTest::newRow("3 hours") << qint64(3 * 3600) << "3 hr. ago";
    QTest::newRow("1 day") << qint64(86400) << "1 day ago";
    QTest::newRow("3 days") << qint64(3 * 86400) << "3 days ago";
    QTest::newRow("2 weeks") << qint64(14 * 86400) << "2 wk. ago";
    QTest::newRow("2 months") << qint64(65 * 86400) << "2 mo. ago";
    QTest::newRow("a year") << qint64(400 * 86400) << "1 yr. ago";
}

// Both instants derive from one fixed UTC time, so the result depends only on the gap between
// them.
void TstBoardPaper::relative()
{
    QFETCH(qint64, secondsAgo);
    const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    QFETCH(QString, text);
    QCOMPARE(BoardPaper::relative(now.addSecs(-secondsAgo), now), text);
}

// Only http, https and mailto reach the function. Surrounding blanks and line breaks are trimmed,
// a bare host and path gets https, and an upper-case scheme comes out lower-case. An empty row
// expects no call at all.
void TstBoardPaper::open_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");
    QTest::newRow("bare host and path gets https") << "example.com/trip"
                                                   << "https://example.com/trip";
    QTest::newRow("blanks and line breaks trimmed") << " \n https://example.com \n"
                                                    << "https://example.com";
    QTest::newRow("mailto goes to mail") << "mailto:a@example.com"
                                         << "mailto:a@example.com";
    QTest::newRow("http kept") << "http://example.com"
                               << "http://example.com";
    QTest::newRow("upper-case scheme") << "HTTPS://example.com"
                                       << "https://example.com";
    QTest::newRow("empty does nothing") << "  "
                                        << "";
    QTest::newRow("ftp does nothing") << "ftp://example.com/file"
                                      << "";
    QTest::newRow("javascript does nothing") << "javascript://alert(1)"
                                             << "";
    // A typed file link could start a program through the desktop's file handler.
    QTest::newRow("file does nothing") << "file:///etc/passwd"
                                       << "";
    // A space in the host makes the address invalid, so nothing opens even though the scheme is
    // allowed.
    QTest::newRow("not a url does nothing") << "http://exa mple.com"
                                            << "";
}

// open hands each accepted address to the given function; the lambda collects them so the test can
// check for exactly one call with the expected text, or none.
void TstBoardPaper::open()
{
    QFETCH(QString, link);
    QFETCH(QString, opened);
    QStringList seen;
    BoardPaper::open(link, [&](const QUrl& url) { seen << url.toString(); });
    QCOMPARE(seen, opened.isEmpty() ? QStringList() : QStringList{opened});
}

// Runs without a widget application, since only colours, strings and URLs are tested.
QTEST_GUILESS_MAIN(TstBoardPaper)
#include "tst_boardpaper.moc"
