#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<double>)

// The rows of a data-driven test over typed amounts, from the table the engine tools' tests share: columns "locale"
// (a locale name), "text" (as typed) and "stored" (the amount kept, or nothing where the text is refused). Only the
// rows of `locales` when it names any.
inline void addTypedAmountRows(const QStringList& locales = {})
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("stored");
    QFile table(QStringLiteral(PURSLET_SOURCE_DIR "/tests/tav/fixtures/typed_amounts.json"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    for (const QJsonValue c : QJsonDocument::fromJson(table.readAll()).object().value("cases").toArray()) {
        const QString locale = c["locale"].toString();
        if (!locales.isEmpty() && !locales.contains(locale))
            continue;
        const std::optional<double> stored =
            c["stored"].isNull() ? std::nullopt : std::optional<double>(c["stored"].toDouble());
        QTest::addRow("%s: %s '%s'", qPrintable(locale), qPrintable(c["case"].toString()),
                      qPrintable(c["text"].toString()))
            << locale << c["text"].toString() << stored;
    }
}

// The rows of a data-driven test over money at a tie, from the table the engine tools' and the pages' tests share:
// columns "amount" (as typed) and "cents" (the whole cents it rounds to, written with two decimals).
inline void addMoneyTieRows()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("cents");
    QFile table(QStringLiteral(PURSLET_SOURCE_DIR "/tests/tav/fixtures/money_ties.json"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    for (const QJsonValue c : QJsonDocument::fromJson(table.readAll()).object().value("cases").toArray())
        QTest::addRow("%s", qPrintable(c["amount"].toString())) << c["amount"].toString() << c["cents"].toString();
}

// The locales the amount fields are typed in, as people there type.
inline const QStringList kTypingLocales = {QStringLiteral("en_US"), QStringLiteral("en_GB"), QStringLiteral("de_DE"),
                                           QStringLiteral("fr_FR")};

// The current row of a test made by addTypedAmountRows, with the row's locale the default one for as long as this
// lives, so the fields made meanwhile read and write as people there do.
class TypedAmountRow
{
public:
    TypedAmountRow() { QLocale::setDefault(QLocale(locale)); }
    ~TypedAmountRow() { QLocale::setDefault(m_before); }
    TypedAmountRow(const TypedAmountRow&) = delete;
    TypedAmountRow& operator=(const TypedAmountRow&) = delete;

private:
    template <class T>
    static T fetch(const char* column)
    {
        return *static_cast<T*>(QTest::qData(column, qMetaTypeId<T>()));
    }
    const QLocale m_before;

public:
    const QString locale = fetch<QString>("locale");
    const QString text = fetch<QString>("text");
    const std::optional<double> stored = fetch<std::optional<double>>("stored");
};
