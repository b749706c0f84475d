// A person's text as a menu or button label, and typed amounts as the locale writes them.

#include "platform/Texts.h"

#include <QtTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// What a menu item or button draws for its text: "&&" is one "&", a lone "&" marks the mnemonic and is not drawn.
QString drawn(const QString& label)
{
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == QLatin1Char('&') && i + 1 < label.size())
            ++i;
        shown += label[i];
    }
    return shown;
}

} // namespace

class TstTexts : public QObject
{
    Q_OBJECT

private slots:
    void labels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("category with an ampersand") << u"Phone & Internet"_qs << u"Phone && Internet"_qs;
        QTest::newRow("ampersand before a letter") << u"Friends &family"_qs << u"Friends &&family"_qs;
        QTest::newRow("two in a row") << u"R&&D"_qs << u"R&&&&D"_qs;
        QTest::newRow("at the end") << u"Salt &"_qs << u"Salt &&"_qs;
        QTest::newRow("none") << u"Groceries"_qs << u"Groceries"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void labels()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(Texts::asLabel(text), label);
        QCOMPARE(drawn(Texts::asLabel(text)), text);
    }

    void amounts_data()
    {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale french(QLocale::French, QLocale::France);
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("amount");
        QTest::newRow("grouped as shown") << us << u"1,650"_qs << std::optional(1650.0);
        QTest::newRow("a digit typed after a grouped amount") << us << u"1,6500"_qs << std::optional(16500.0);
        QTest::newRow("separators anywhere") << us << u"16,50,0.5"_qs << std::optional(16500.5);
        QTest::newRow("blanks around") << us << u"  950 "_qs << std::optional(950.0);
        QTest::newRow("negative") << us << u"-1,200.25"_qs << std::optional(-1200.25);
        QTest::newRow("German grouping and decimal comma") << german << u"1.650,5"_qs << std::optional(1650.5);
        QTest::newRow("German separator after one more digit") << german << u"1.6500"_qs << std::optional(16500.0);
        QTest::newRow("French space typed as a plain blank") << french << u"1 650,5"_qs << std::optional(1650.5);
        QTest::newRow("French grouping as the locale writes it")
            << french << french.toString(1650.5, 'f', 1) << std::optional(1650.5);
        QTest::newRow("two decimal points") << us << u"1.2.3"_qs << std::optional<double>();
        QTest::newRow("C decimal point in a comma locale") << french << u"12.5"_qs << std::optional(12.5);
        QTest::newRow("words") << us << u"abc"_qs << std::optional<double>();
        QTest::newRow("amount with a word after it") << us << u"950 dollars"_qs << std::optional<double>();
        QTest::newRow("empty") << us << QString() << std::optional<double>();
        QTest::newRow("blanks only") << us << u"   "_qs << std::optional<double>();
        QTest::newRow("infinity") << us << u"inf"_qs << std::optional<double>();
        QTest::newRow("not a number") << us << u"nan"_qs << std::optional<double>();
    }
    void amounts()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(std::optional<double>, amount);
        QCOMPARE(Texts::readAmount(text, locale), amount);
    }
};

QTEST_GUILESS_MAIN(TstTexts)
#include "tst_texts.moc"
