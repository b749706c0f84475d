/*
 * Turns the engine's JSON summary into an Engine::Summary, and builds from a loaded summary the
 * link fragment that opens one account's ledger. fromJson reads every field through one
 * Json::ObjectReader. It drops the whole summary when the text does not parse or the reader
 * reports a failed read. ledgerHash then relies on the accounts, account_dates and balance_date
 * fields filled here.
 */
#include "engine/Engine.h"

#include "platform/Json.h"
#include "platform/Texts.h"

std::optional<Engine::Summary> Engine::Summary::fromJson(const QByteArray& utf8)
{
    const auto value = Json::parse(utf8);
    if (!value)
        return std::nullopt;
    // Reads do not stop at the first bad field: the reader is asked ok() once, after every field
    // has been read.
    Json::ObjectReader r(*value);
    Summary s;
    s.generated = r.text(QStringLiteral("generated"));
    s.checkingAccount = r.text(QStringLiteral("checking_account"));
    s.checking = r.number(QStringLiteral("checking"));
    s.effective = r.number(QStringLiteral("effective"));
    s.networth = r.number(QStringLiteral("networth"));
    s.assets = r.number(QStringLiteral("assets"));
    s.debts = r.number(QStringLiteral("debts"));
    s.staleDays = r.integer(QStringLiteral("stale_days"));
    s.balanceDate = r.text(QStringLiteral("balance_date"));
    s.accounts = r.numberMap(QStringLiteral("accounts"));
    s.accountDates = r.optTextMap(QStringLiteral("account_dates"));
    s.scenarioLows = r.optNumberMap(QStringLiteral("scenario_lows"));
    s.scenarioEnds = r.optNumberMap(QStringLiteral("scenario_ends"));
    s.source = r.optText(QStringLiteral("source"));
    const QJsonValue problem = r.object().value(QStringLiteral("networth_problem"));
    // Three outcomes: a string is kept as the problem's text, any other present value (a number,
    // an object) records an empty text, and a missing or null key leaves the field as a new
    // Summary has it.
    if (problem.isString())
        s.networthProblem = problem.toString();
    else if (!problem.isUndefined() && !problem.isNull())
        s.networthProblem = QString();
    if (!r.ok())
        return std::nullopt;
    return s;
}

QString Engine::Summary::ledgerHash(const QString& account, const QString& via) const
{
    // Names come from the tools' JSON, so they always have a UTF-8 form.
    const QString name = Texts::percentEncodeAlphanumeric(account).value_or(QString());
    QString hash = QStringLiteral("account=") + name + QStringLiteral("&sum=all-net&via=")
                   + Texts::percentEncodeAlphanumeric(via).value_or(QString()) + QStringLiteral("&what=") + name;
    // An account with no balance in the summary gets the fragment without bal and asof.
    const auto balance = accounts.constFind(account);
    if (balance == accounts.constEnd())
        return hash;
    // The account's own date wins over the summary-wide balance date, and only its first ten
    // characters are sent; a balance of 1234.5 is written with two decimals as "1234.50".
    QString asOf = balanceDate;
    if (accountDates) {
        const auto date = accountDates->constFind(account);
        if (date != accountDates->constEnd())
            asOf = *date;
    }
    hash += QStringLiteral("&bal=") + QString::number(*balance, 'f', 2) + QStringLiteral("&asof=") + asOf.left(10);
    return hash;
}
