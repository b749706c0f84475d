/*
 * Checks that PDF text comes out in two readings, the library's own text and then a block per page
 * laid out in character columns, with the separator string between them. The pure steps are tested
 * alone: making pieces from line boxes, grouping pieces into rows, measuring character width and
 * joining the readings. Then pdftext::read is run on PDFs built by makeTestPdf, and the app's
 * --pdf-text command is run as a child process. All PDFs are written into one temporary directory
 * that every slot shares.
 */
#include "engine/PdfText.h"

#include "support/TestPdf.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using pdftext::Piece;

Q_DECLARE_METATYPE(QList<Piece>)

namespace {

// Builds a piece from its middle y, left x, height and text, with no width given, so
// characterWidth learns nothing from it.
Piece piece(double y, double x, double h, const QString& s)
{
    return Piece{y, x, h, s};
}

// A line of the second reading: each text starting at its character column.
QString at(const QList<QPair<int, QString>>& texts)
{
    // Pads with blanks up to each column in turn, so columns must grow and each must lie past the
    // end of the text before it. For example, {{4, "01/02"}, {30, "COFFEE SHOP"}} gives four
    // blanks, then "01/02" ending at 9, then 21 blanks. Columns count UTF-16 units here.
    QString line;
    for (const auto& [column, text] : texts)
        line += QString(column - line.size(), QLatin1Char(' ')) + text;
    return line;
}

// The column each line's pieces (texts parted by three blanks or more) start at.
QList<QList<int>> columns(const QString& block)
{
    QList<QList<int>> out;
    // Matches runs of non-blanks joined by one or two blanks, so only three blanks or more split
    // pieces. "01/02   COFFEE SHOP" gives starts 0 and 8.
    static const QRegularExpression piece(QStringLiteral("\\S+(?: {1,2}\\S+)*"));
    for (const QString& line : block.split(QLatin1Char('\n'))) {
        QList<int> starts;
        for (auto it = piece.globalMatch(line); it.hasNext();)
            starts.append(int(it.next().capturedStart()));
        out.append(starts);
    }
    return out;
}

QString sep()
{
    // Form feeds bracket the separator, so it cannot run into the text of either reading.
    return QStringLiteral("\f--purslet: another reading of the same pages--\f");
}

} // namespace

class TstPdfText : public QObject
{
    Q_OBJECT

private:
    // Shared by every slot and data row. A file written again under the same name replaces the old
    // one.
    QTemporaryDir dir;

    QString pdfFile(const QString& name, const QList<PdfPageItems>& pages)
    {
        const QString path = dir.filePath(name);
        // qFatal stops the whole test run, because no slot can go on without its input file.
        if (!writeTestFile(path, makeTestPdf(pages)))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void rowBuilding_data()
    {
        QTest::addColumn<QList<Piece>>("pieces");
        QTest::addColumn<QString>("block");

        // One character column stands for 5 points here: x 20 is column 4.
        QTest::newRow("no pieces give an empty block") << QList<Piece>{} << QString();
        // With unit 5, x 20, 150 and 300 map to columns 4, 30 and 60. The pieces are given out of
        // order and come back sorted by x.
        QTest::newRow("three columns at one height stay on one line in page order, each at its column")
            << QList<Piece>{piece(700, 300, 10, "-4.50"), piece(700, 20, 10, "01/02"),
                            piece(700, 150, 10, "COFFEE SHOP")}
            << at({{4, "01/02"}, {30, "COFFEE SHOP"}, {60, "-4.50"}});
        // y is a piece's middle. Two pieces share a row when their middles differ by less than
        // half the smaller height: 2 < 10 / 2 here.
        QTest::newRow("middles 2 apart with heights 10 and 12 join one row")
            << QList<Piece>{piece(500, 10, 10, "a"), piece(498, 50, 12, "b")} << at({{2, "a"}, {10, "b"}});
        // Half of the smaller height 3 is 1.5, and the gap of 2 is not below it.
        QTest::newRow("middles 2 apart with heights 3 and 12 make two rows")
            << QList<Piece>{piece(500, 10, 3, "a"), piece(498, 50, 12, "b")} << at({{2, "a"}}) + "\n" + at({{10, "b"}});
        // A gap of 5 against a half-height of 5 shows the test is strict.
        QTest::newRow("exactly half the smaller height away starts a new row")
            << QList<Piece>{piece(500, 10, 10, "a"), piece(495, 50, 10, "b")}
            << at({{2, "a"}}) + "\n" + at({{10, "b"}});
        // b is 3 from a (under 4) and joins. c is 6 from a, so it starts a new row, though it is
        // only 3 from b. In the first row b maps to column 4, but a ends at 3, so b moves to 3 + 3
        // = 6.
        QTest::newRow("rows compare with their first piece, not the latest")
            << QList<Piece>{piece(100, 10, 8, "a"), piece(97, 20, 8, "b"), piece(94, 30, 8, "c")}
            << at({{2, "a"}, {6, "b"}}) + "\n" + at({{6, "c"}});
        // PDF y grows upward, so a larger y is higher on the page and is printed first.
        QTest::newRow("higher pieces come first whatever the input order")
            << QList<Piece>{piece(100, 0, 10, "low"), piece(700, 0, 10, "high"), piece(400, 0, 10, "mid")}
            << QStringLiteral("high\nmid\nlow");
        // Both map to column 2, and "first" ends at 7, so "second" is pushed to 7 + 3 = 10. A
        // stable sort keeps the input order.
        QTest::newRow("equal height and left edge keep the library's order, three blanks apart")
            << QList<Piece>{piece(100, 10, 10, "first"), piece(100, 10, 10, "second")}
            << at({{2, "first"}, {10, "second"}});
        // Sorted by height the order is a (101), b, c. All are within 5 of a, so they form one
        // row. Then x sorts c (column 1) first, and a and b tie at x 50 in that order: a at 10
        // ends at 11, so b goes to 14.
        QTest::newRow("a row sorts by left edge, ties keep the sorted order")
            << QList<Piece>{piece(100, 50, 10, "b"), piece(101, 50, 10, "a"), piece(99, 5, 10, "c")}
            << at({{1, "c"}, {10, "a"}, {14, "b"}});
        QTest::newRow("flat pieces of height 1 join within half a point")
            << QList<Piece>{piece(100, 0, 1, "a"), piece(100.4, 20, 1, "b")} << at({{0, "a"}, {4, "b"}});
        // b is higher, so its row comes first, at column 4.
        QTest::newRow("flat pieces of height 1 part beyond half a point")
            << QList<Piece>{piece(100, 0, 1, "a"), piece(100.6, 20, 1, "b")} << QStringLiteral("    b\na");
        // "WITHDRAWALS" ends at column 11, and x 30 maps to column 6, so the amount moves to 11 +
        // 3 = 14.
        QTest::newRow("a piece too close to the one before it stands three blanks after it")
            << QList<Piece>{piece(100, 0, 10, "WITHDRAWALS"), piece(100, 30, 10, "12.00")}
            << at({{0, "WITHDRAWALS"}, {14, "12.00"}});
        // The emoji counts as one character, so "😀 x" ends at column 3, and y at column 8 follows
        // after five blanks. Counting UTF-16 units would give four.
        QTest::newRow("a column is counted in characters, not in UTF-16 units")
            << QList<Piece>{piece(100, 0, 10, QString::fromUcs4(U"\U0001F600 x")), piece(100, 40, 10, "y")}
            << QString::fromUcs4(U"\U0001F600 x     y");
        // Column -8 is held to 0, and a huge x is held to column 1000.
        QTest::newRow("a piece left of the page starts the row; one far beyond it stops at the last column")
            << QList<Piece>{piece(100, -40, 10, "in"), piece(100, 1e12, 10, "out")} << at({{0, "in"}, {1000, "out"}});
    }

    void rowBuilding()
    {
        QFETCH(QList<Piece>, pieces);
        QFETCH(QString, block);
        // 5 is the points-per-column unit that the data rows assume.
        QCOMPARE(pdftext::pageBlock(pieces, 5), block);
    }

    void characterWidth()
    {
        // The fifth field is the piece's printed width in points.
        auto wide = [](const QString& s, double w) { return Piece{100, 0, 10, s, w}; };
        // The median width of a character, over every page.
        QCOMPARE(pdftext::characterWidth({{wide("abcd", 20), wide("ab", 12)}, {wide("abcdefghij", 45)}}), 5.0);
        // Pieces without a known width say nothing; none at all gives 5 points.
        QCOMPARE(pdftext::characterWidth({{piece(1, 1, 1, "abc")}}), 5.0);
        QCOMPARE(pdftext::characterWidth({}), 5.0);
        // A width no printed table has is held to the bounds of type.
        QCOMPARE(pdftext::characterWidth({{wide("abc", 0.3)}}), 1.0);
        QCOMPARE(pdftext::characterWidth({{wide("a", 400)}}), 30.0);
        // A unit that is no width falls back to 5 points.
        QCOMPARE(pdftext::pageBlock({piece(1, 20, 1, "a")}, 0), QStringLiteral("    a"));
    }

    void pieceMaking()
    {
        // A line feed inside a line becomes a blank; the ends are trimmed.
        auto p = pdftext::makePiece(12, 110, 90, QStringLiteral("  OPENING\nBALANCE \n"));
        QVERIFY(p);
        QCOMPARE(p->s, QStringLiteral("OPENING BALANCE"));
        QCOMPARE(p->y, 100.0);
        QCOMPARE(p->x, 12.0);
        QCOMPARE(p->h, 20.0);
        // Blanks and line breaks only: no piece.
        QVERIFY(!pdftext::makePiece(0, 10, 0, QStringLiteral(" \n\t \u2028")));
        // A flat line counts as height 1.
        p = pdftext::makePiece(0, 10, 10.5, QStringLiteral("x"));
        QVERIFY(p);
        QCOMPARE(p->h, 1.0);
    }

    void readingsLayout()
    {
        // Each first-reading page is followed by a line feed, and the second-reading pages are
        // joined by line feeds with none at the end. With no pages, only "\n" and the separator
        // remain.
        QCOMPARE(pdftext::joinReadings({}, {}), QStringLiteral("\n") + sep());
        QCOMPARE(pdftext::joinReadings({"one", "two"}, {"A", "B"}),
                 QStringLiteral("one\ntwo\n") + sep() + QStringLiteral("A\nB"));
    }

    void statementPage()
    {
        // Each item is x, baseline y, font size and text. The two rows of three pieces share the x
        // values 72, 160 and 450.
        const QString path = pdfFile("statement.pdf", {{{72, 700, 12, "STATEMENT OF ACCOUNT"},
                                                        {72, 650, 10, "01/02"},
                                                        {160, 650, 10, "COFFEE SHOP"},
                                                        {450, 650, 10, "-4.50"},
                                                        {72, 630, 10, "01/03"},
                                                        {160, 630, 10, "PAYROLL"},
                                                        {450, 630, 10, "1,200.00"}}});
        const std::optional<QString> text = pdftext::read(path);
        QVERIFY(text);
        const qsizetype at = text->indexOf(sep());
        QVERIFY(at > 0);
        // The separator must appear exactly once, so page text never holds it.
        QCOMPARE(text->count(sep()), 1);
        const QString first = text->left(at);
        const QString second = text->mid(at + sep().size());
        QVERIFY(first.endsWith(QLatin1Char('\n')));
        QVERIFY(first.contains(QStringLiteral("COFFEE SHOP")));
        // The pieces of each line, in page order; pieces that stand at one x start at one column.
        QStringList pieces;
        for (const QString& line : second.split(QLatin1Char('\n')))
            pieces.append(line.trimmed().replace(QRegularExpression(QStringLiteral(" {3,}")), QStringLiteral("   ")));
        QCOMPARE(pieces,
                 QStringList({"STATEMENT OF ACCOUNT", "01/02   COFFEE SHOP   -4.50", "01/03   PAYROLL   1,200.00"}));
        const QList<QList<int>> cols = columns(second);
        // Rows whose pieces share x values must share columns, and the title at x 72 must start
        // where the dates do.
        QCOMPARE(cols.at(1), cols.at(2));
        QCOMPARE(cols.at(0).first(), cols.at(1).first());
        // Columns grow with x: 72, 160 and 450 points.
        QVERIFY(cols.at(1).at(1) > cols.at(1).at(0) && cols.at(1).at(2) > 4 * cols.at(1).at(1) / 2);
    }

    void rightAlignedNumbers()
    {
        // Amounts set flush right at x 500 in 10-point Helvetica (a digit is 5.56 points, a point or comma 2.78,
        // a minus 3.33): they end in one column of the second reading, as they end at one edge on the page.
        const QString path = pdfFile("right.pdf", {{{72, 650, 10, "01/02"},
                                                    {160, 650, 10, "COFFEE SHOP"},
                                                    {500 - 22.79, 650, 10, "-4.50"},
                                                    {72, 630, 10, "01/03"},
                                                    {160, 630, 10, "PAYROLL"},
                                                    {500 - 38.92, 630, 10, "1,200.00"},
                                                    {72, 610, 10, "01/04"},
                                                    {160, 610, 10, "RENT"},
                                                    {500 - 47.81, 610, 10, "-12,345.67"}}});
        const std::optional<QString> text = pdftext::read(path);
        QVERIFY(text);
        const QStringList lines = text->mid(text->indexOf(sep()) + sep().size()).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QList<qsizetype> ends;
        for (const QString& line : lines)
            ends.append(line.size());
        // Allowing a difference of one column absorbs the rounding of x to columns. The joined
        // lines are printed if the check fails.
        QVERIFY2(std::abs(ends.at(0) - ends.at(1)) <= 1 && std::abs(ends.at(0) - ends.at(2)) <= 1,
                 qPrintable(lines.join(QLatin1Char('|'))));
    }

    void twoPages()
    {
        const QString path = pdfFile("two.pdf", {{{72, 700, 12, "PAGE ONE"}}, {{72, 700, 12, "PAGE TWO"}}});
        const std::optional<QString> text = pdftext::read(path);
        QVERIFY(text);
        const qsizetype at = text->indexOf(sep());
        // The first reading keeps the pages in document order.
        QVERIFY(text->left(at).indexOf(QStringLiteral("PAGE ONE"))
                < text->left(at).indexOf(QStringLiteral("PAGE TWO")));
        // Both pages' blocks, each line at the column of its x.
        const QStringList blocks = text->mid(at + sep().size()).split(QLatin1Char('\n'));
        // The second reading gives one line per page here, with no blank line between pages.
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(blocks.at(0).trimmed(), QStringLiteral("PAGE ONE"));
        QCOMPARE(blocks.at(1).trimmed(), QStringLiteral("PAGE TWO"));
        QCOMPARE(blocks.at(0).indexOf(QLatin1Char('P')), blocks.at(1).indexOf(QLatin1Char('P')));
        // x 72 is not column 0, so the line starts with blanks.
        QVERIFY(blocks.at(0).startsWith(QLatin1Char(' ')));
        QVERIFY(!text->endsWith(QLatin1Char('\n')));
    }

    void emptyDocuments()
    {
        // No pages: a line feed and the separator, not absent.
        std::optional<QString> text = pdftext::read(pdfFile("none.pdf", {}));
        QVERIFY(text);
        // No pages give the same text as joinReadings({}, {}). An empty document is still read,
        // not treated as a failure.
        QCOMPARE(*text, QStringLiteral("\n") + sep());
        // A page without text (a scan): the same.
        text = pdftext::read(pdfFile("blank.pdf", {{}}));
        QVERIFY(text);
        // Only the blanks around the separator may differ from the no-page case.
        QCOMPARE(text->trimmed(), sep().trimmed());
        QVERIFY(text->endsWith(sep()));
    }

    void unreadable()
    {
        const QString notPdf = dir.filePath("notes.pdf");
        QVERIFY(writeTestFile(notPdf, "Date,Payee,Amount\n2026-01-02,Coffee,-4.50\n"));
        // A text file named .pdf, a missing path and a directory all give no result.
        QVERIFY(!pdftext::read(notPdf));
        QVERIFY(!pdftext::read(dir.filePath("missing.pdf")));
        QVERIFY(!pdftext::read(dir.path()));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // Rows with an empty name expect exit status 1, no standard output and the fixed error
        // line.
        QTest::addColumn<QString>("expectFrom"); // the file whose text is expected, empty for the failure

        QTest::newRow("a PDF prints its text") << QStringList{"--pdf-text", "statement.pdf"} << 0 << "statement.pdf";
        QTest::newRow("a text file is not a readable PDF") << QStringList{"--pdf-text", "notes.txt"} << 1 << "";
        QTest::newRow("a missing file is not a readable PDF") << QStringList{"--pdf-text", "missing.pdf"} << 1 << "";
        QTest::newRow("only the path after the first flag is read")
            << QStringList{"--pdf-text", "statement.pdf", "--pdf-text", "notes.txt"} << 0 << "statement.pdf";
        QTest::newRow("a second flag right after the first is taken as the path")
            << QStringList{"--pdf-text", "--pdf-text", "statement.pdf"} << 1 << "";
        QTest::newRow("the flag may come after other arguments")
            << QStringList{"--other", "--pdf-text", "statement.pdf"} << 0 << "statement.pdf";
    }

    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, expectFrom);

        // Rewritten for every row, so each run reads the same file. The text holds non-ASCII
        // bytes, which the regular expression below expects back as U+00C9 and U+00A3 in UTF-8
        // output.
        pdfFile("statement.pdf", {{{72, 650, 10, "01/02"}, {160, 650, 10, "CAF\xc9 \xa3"}, {450, 650, 10, "-4.50"}}});
        QVERIFY(writeTestFile(dir.filePath("notes.txt"), "not a pdf\n"));

        // An empty environment: no display, no locale, no home.
        QProcess process;
        // A default QProcessEnvironment is empty, so the child gets no inherited variables.
        process.setProcessEnvironment(QProcessEnvironment());
        process.setWorkingDirectory(dir.path());
        // PURSLET_APP_BINARY is a string literal macro naming the application binary.
        process.start(QStringLiteral(PURSLET_APP_BINARY), args);
        // Twenty seconds, after which the row fails instead of hanging.
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        if (expectFrom.isEmpty()) {
            QCOMPARE(out, QByteArray());
            QCOMPARE(err, QByteArray("not a readable PDF\n"));
        } else {
            const std::optional<QString> text = pdftext::read(dir.filePath(expectFrom));
            QVERIFY(text);
            // The command's output must equal the in-process reading byte for byte in UTF-8, with
            // nothing added before or after.
            QCOMPARE(out, text->toUtf8());
            QVERIFY(
                QString::fromUtf8(out).contains(QRegularExpression(QStringLiteral("CAF\u00c9 \u00a3 {3,}-4\\.50"))));
            QCOMPARE(err, QByteArray());
        }
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstPdfText)
#include "tst_pdftext.moc"
