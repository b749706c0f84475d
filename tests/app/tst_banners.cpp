/*
 * Checks the two banners: text is shown exactly as given, in plain-text labels, and each press of
 * a button runs the action it was given, once per press.
 */
#include "app/Banners.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

class TstBanners : public QObject
{
    Q_OBJECT
private slots:
    void errorTextIsPlain_data();
    void errorTextIsPlain();
    void dismissRunsAction();
    void dismissWithoutActionKeepsButton();
    void installEachPress();
    void pythonTexts();
};

void TstBanners::errorTextIsPlain_data()
{
    QTest::addColumn<QString>("text");
    // Each row holds text that rich text, entity decoding, placeholder filling or line handling
    // would change if the banner treated it as anything but plain.
    QTest::newRow("markup stays as written") << "<b>bold</b> & <a href='x'>link</a>";
    QTest::newRow("entity is not decoded") << "Tom &amp; Jerry";
    QTest::newRow("percent and format marks") << "100% of %1 %@ {0}";
    QTest::newRow("line breaks and non-ASCII") << QStringLiteral("first line\nsecond — “é”");
}

void TstBanners::errorTextIsPlain()
{
    QFETCH(QString, text);
    ErrorBanner banner(text);
    const auto labels = banner.findChildren<QLabel*>();
    bool found = false;
    // Every label that shows the text must be plain text, and at least one label must show it.
    for (QLabel* label : labels) {
        if (label->text() == text) {
            found = true;
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }
    QVERIFY(found);
    QCOMPARE(banner.text(), text);
}

void TstBanners::dismissRunsAction()
{
    int runs = 0;
    ErrorBanner banner("x", [&] { ++runs; });
    QCOMPARE(banner.dismissButton()->toolTip(), QStringLiteral("Dismiss"));
    banner.dismissButton()->click();
    // A second press must run the action again, so the action stays connected after the first
    // press.
    banner.dismissButton()->click();
    QCOMPARE(runs, 2);
}

void TstBanners::dismissWithoutActionKeepsButton()
{
    ErrorBanner banner("x");
    banner.show();
    QVERIFY(banner.dismissButton()->isVisible());
    banner.dismissButton()->click();
    // With no action given, dismissing hides nothing: the banner and its button stay as they were.
    QVERIFY(banner.isVisible());
}

void TstBanners::installEachPress()
{
    int runs = 0;
    PythonBanner banner([&] { ++runs; });
    QCOMPARE(banner.installButton()->text(), QStringLiteral("Install…"));
    banner.installButton()->click();
    banner.installButton()->click();
    QCOMPARE(runs, 2);
}

// What a person reads on the banner, top to bottom: the bold headline, the plain detail, then the button.
void TstBanners::pythonTexts()
{
    PythonBanner banner([] {});
    QStringList texts;
    QList<bool> bold;
    for (QLabel* label : banner.findChildren<QLabel*>()) {
        // Labels without text are skipped, so only the words a person reads are compared.
        if (label->text().isEmpty())
            continue;
        QCOMPARE(label->textFormat(), Qt::PlainText);
        texts << label->text();
        bold << label->font().bold();
    }
    QCOMPARE(
        texts,
        (QStringList{QStringLiteral("One-time setup: this computer needs Python 3 (about 5 minutes)."),
                     QStringLiteral(
                         "Click Install, approve the installer's dialog, then reopen Purslet. Nothing else changes on "
                         "your computer.")}));
    // The flags line up with the texts by position: the headline is bold and the detail is not.
    QCOMPARE(bold, (QList<bool>{true, false}));
    QCOMPARE(banner.installButton()->text(), QStringLiteral("Install…"));
}

QTEST_MAIN(TstBanners)
#include "tst_banners.moc"
