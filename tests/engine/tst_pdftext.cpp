#include "engine/PdfText.h"

#include "support/TestPdf.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using pdftext::Piece;

Q_DECLARE_METATYPE(QList<Piece>)

namespace {

Piece piece(double y, double x, double h, const QString& s)
{
    return Piece{y, x, h, s};
}

QString sep()
{
    return QStringLiteral("\f--purslet: another reading of the same pages--\f");
}

} // namespace

class TstPdfText : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    QString pdfFile(const QString& name, const QList<PdfPageItems>& pages)
    {
        const QString path = dir.filePath(name);
        if (!writeTestFile(path, makeTestPdf(pages)))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void rowBuilding_data()
    {
        QTest::addColumn<QList<Piece>>("pieces");
        QTest::addColumn<QString>("block");

        QTest::newRow("no pieces give an empty block") << QList<Piece>{} << QString();
        QTest::newRow("three columns at one height stay on one line in page order")
            << QList<Piece>{piece(700, 300, 10, "-4.50"), piece(700, 20, 10, "01/02"), piece(700, 150, 10, "COFFEE SHOP")}
            << QStringLiteral("01/02   COFFEE SHOP   -4.50");
        QTest::newRow("middles 2 apart with heights 10 and 12 join one row")
            << QList<Piece>{piece(500, 10, 10, "a"), piece(498, 50, 12, "b")} << QStringLiteral("a   b");
        QTest::newRow("middles 2 apart with heights 3 and 12 make two rows")
            << QList<Piece>{piece(500, 10, 3, "a"), piece(498, 50, 12, "b")} << QStringLiteral("a\nb");
        QTest::newRow("exactly half the smaller height away starts a new row")
            << QList<Piece>{piece(500, 10, 10, "a"), piece(495, 50, 10, "b")} << QStringLiteral("a\nb");
        QTest::newRow("rows compare with their first piece, not the latest")
            << QList<Piece>{piece(100, 10, 8, "a"), piece(97, 20, 8, "b"), piece(94, 30, 8, "c")}
            << QStringLiteral("a   b\nc");
        QTest::newRow("higher pieces come first whatever the input order")
            << QList<Piece>{piece(100, 10, 10, "low"), piece(700, 10, 10, "high"), piece(400, 10, 10, "mid")}
            << QStringLiteral("high\nmid\nlow");
        QTest::newRow("equal height and left edge keep the library's order")
            << QList<Piece>{piece(100, 10, 10, "first"), piece(100, 10, 10, "second")}
            << QStringLiteral("first   second");
        QTest::newRow("a row sorts by left edge, ties keep the sorted order")
            << QList<Piece>{piece(100, 50, 10, "b"), piece(101, 50, 10, "a"), piece(99, 5, 10, "c")}
            << QStringLiteral("c   a   b");
        QTest::newRow("flat pieces of height 1 join within half a point")
            << QList<Piece>{piece(100, 10, 1, "a"), piece(100.4, 20, 1, "b")} << QStringLiteral("a   b");
        QTest::newRow("flat pieces of height 1 part beyond half a point")
            << QList<Piece>{piece(100, 10, 1, "a"), piece(100.6, 20, 1, "b")} << QStringLiteral("b\na");
    }

    void rowBuilding()
    {
        QFETCH(QList<Piece>, pieces);
        QFETCH(QString, block);
        QCOMPARE(pdftext::pageBlock(pieces), block);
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
        QCOMPARE(pdftext::joinReadings({}, {}), QStringLiteral("\n") + sep());
        QCOMPARE(pdftext::joinReadings({"one", "two"}, {"A", "B"}),
                 QStringLiteral("one\ntwo\n") + sep() + QStringLiteral("A\nB"));
    }

    void statementPage()
    {
        const QString path = pdfFile("statement.pdf",
                                     {{{72, 700, 12, "STATEMENT OF ACCOUNT"},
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
        QCOMPARE(text->count(sep()), 1);
        const QString first = text->left(at);
        const QString second = text->mid(at + sep().size());
        QVERIFY(first.endsWith(QLatin1Char('\n')));
        QVERIFY(first.contains(QStringLiteral("COFFEE SHOP")));
        QCOMPARE(second,
                 QStringLiteral("STATEMENT OF ACCOUNT\n01/02   COFFEE SHOP   -4.50\n01/03   PAYROLL   1,200.00"));
    }

    void twoPages()
    {
        const QString path = pdfFile("two.pdf", {{{72, 700, 12, "PAGE ONE"}}, {{72, 700, 12, "PAGE TWO"}}});
        const std::optional<QString> text = pdftext::read(path);
        QVERIFY(text);
        const qsizetype at = text->indexOf(sep());
        QVERIFY(text->left(at).indexOf(QStringLiteral("PAGE ONE")) < text->left(at).indexOf(QStringLiteral("PAGE TWO")));
        QCOMPARE(text->mid(at + sep().size()), QStringLiteral("PAGE ONE\nPAGE TWO"));
        QVERIFY(!text->endsWith(QLatin1Char('\n')));
    }

    void emptyDocuments()
    {
        // No pages: a line feed and the separator, not absent.
        std::optional<QString> text = pdftext::read(pdfFile("none.pdf", {}));
        QVERIFY(text);
        QCOMPARE(*text, QStringLiteral("\n") + sep());
        // A page without text (a scan): the same.
        text = pdftext::read(pdfFile("blank.pdf", {{}}));
        QVERIFY(text);
        QCOMPARE(text->trimmed(), sep().trimmed());
        QVERIFY(text->endsWith(sep()));
    }

    void unreadable()
    {
        const QString notPdf = dir.filePath("notes.pdf");
        QVERIFY(writeTestFile(notPdf, "Date,Payee,Amount\n2026-01-02,Coffee,-4.50\n"));
        QVERIFY(!pdftext::read(notPdf));
        QVERIFY(!pdftext::read(dir.filePath("missing.pdf")));
        QVERIFY(!pdftext::read(dir.path()));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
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

        pdfFile("statement.pdf", {{{72, 650, 10, "01/02"}, {160, 650, 10, "CAF\xc9 \xa3"}, {450, 650, 10, "-4.50"}}});
        QVERIFY(writeTestFile(dir.filePath("notes.txt"), "not a pdf\n"));

        // An empty environment: no display, no locale, no home.
        QProcess process;
        process.setProcessEnvironment(QProcessEnvironment());
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(PURSLET_APP_BINARY), args);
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
            QCOMPARE(out, text->toUtf8());
            QVERIFY(out.contains("CAF\xc3\x89 \xc2\xa3   -4.50"));
            QCOMPARE(err, QByteArray());
        }
    }
};

QTEST_GUILESS_MAIN(TstPdfText)
#include "tst_pdftext.moc"
