#include "model/ConfigStore.h"

#include "engine/DataLock.h"
#include "engine/Engine.h"
#include "model/ClashBackup.h"
#include "model/FileWatch.h"
#include "model/JsonFields.h"
#include "model/JsonMerge.h"
#include "platform/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

enum class Read
{
    Ok,
    Missing,
    Failed
};

// Reads a whole file. A file that is not there is Missing; one that is there but cannot be read is Failed.
Read readBytes(const QString& path, QByteArray& bytes, QString& problem)
{
    FileBytes read = readRegularFile(path, kDataFileCap);
    if (read.missing()) {
        problem = QStringLiteral("No such file or directory");
        return Read::Missing;
    }
    if (!read.ok()) {
        problem = read.problem;
        return Read::Failed;
    }
    bytes = std::move(read.bytes);
    return Read::Ok;
}

const QString scenariosKey = QStringLiteral("scenarios");

// tav.json decoded: the record and the top-level keys it does not model, exactly as read.
struct Plan
{
    TavConfig tav;
    QJsonObject others;
};

std::optional<Plan> decodePlan(const QByteArray& bytes, QString* problem)
{
    const auto tav = TavConfig::fromJson(bytes, problem);
    if (!tav)
        return std::nullopt;
    // The decode already proved the bytes are a JSON object.
    QJsonObject others = jsonfields::parseObject(bytes, nullptr).value_or(QJsonObject());
    for (const QString& key : TavConfig::keys())
        others.remove(key);
    return Plan{*tav, others};
}

// The plan as the store writes it: the record's thirteen keys and the keys carried along.
QJsonObject planObject(const TavConfig& tav, const QJsonObject& others)
{
    QJsonObject top = tav.toJson();
    for (auto it = others.begin(); it != others.end(); ++it)
        top.insert(it.key(), it.value());
    return top;
}

// The plans of a tav.json object as the store writes them, so that plans only written another way (an amount as
// 12.0, a key order) count as unchanged; as they stand when they do not decode.
QJsonValue plansAsWritten(const QJsonObject& top)
{
    const QJsonValue plans = top.value(scenariosKey);
    const auto decoded = TavConfig::fromJson(QJsonValue(QJsonObject{{scenariosKey, plans}}));
    return decoded ? QJsonValue(TavConfig::scenariosToJson(decoded->scenarios)) : plans;
}

template <typename Row>
QStringList idsOf(const QList<Row>& rows)
{
    QStringList ids;
    ids.reserve(rows.size());
    for (const Row& row : rows)
        ids << row.id.toString();
    return ids;
}

// The editors' identities of a plan's rows, by the path of their list in tav.json.
QHash<JsonRows::Path, QStringList> rowIds(const TavConfig& tav)
{
    QHash<JsonRows::Path, QStringList> ids{
        {{QStringLiteral("cards")}, idsOf(tav.cards)},           {{QStringLiteral("watch")}, idsOf(tav.watch)},
        {{QStringLiteral("monthly")}, idsOf(tav.monthly)},       {{QStringLiteral("incomes")}, idsOf(tav.incomes)},
        {{QStringLiteral("milestones")}, idsOf(tav.milestones)},
    };
    for (auto it = tav.scenarios.begin(); it != tav.scenarios.end(); ++it)
        ids.insert({scenariosKey, it.key(), QStringLiteral("events")}, idsOf(it->events));
    return ids;
}

// How the lists of tav.json merge: bills, incomes, credit cards, watched balances, milestones and each plan's steps
// row by row. Their rows carry no identity in the file; a person knows a credit card by its name, a watched balance
// by its account and the others by their label (the third value of the row).
JsonRows planRows(const TavConfig& base, const TavConfig& mine)
{
    JsonRows rows;
    rows.lists = {{QStringLiteral("cards")},      {QStringLiteral("watch")},
                  {QStringLiteral("monthly")},    {QStringLiteral("incomes")},
                  {QStringLiteral("milestones")}, {scenariosKey, QStringLiteral("*"), QStringLiteral("events")}};
    rows.name = [](const JsonRows::Path& list, const QJsonValue& row) {
        if (row.isArray())
            return row.toArray().at(2).toString();
        const QString key = list.first() == QLatin1String("watch") ? QStringLiteral("account") : QStringLiteral("name");
        return row.toObject().value(key).toString();
    };
    // Rows of one name are told apart by their day: a bill's day of the month, the date of the others.
    rows.detail = [](const JsonRows::Path& list, const QJsonValue& row) {
        if (!row.isArray())
            return QString();
        const QJsonValue first = row.toArray().at(0);
        if (list.first() == QLatin1String("monthly"))
            return QStringLiteral("day %1").arg(first.toInteger());
        return first.toString();
    };
    rows.baseIds = rowIds(base);
    rows.mineIds = rowIds(mine);
    return rows;
}

// Rows of `fresh` (just decoded, so under new identities) take the identities of equal rows of `previous`, so an
// editor that follows a row by its identity still finds it after a save published what the merge made.
template <typename Row>
void keepIds(QList<Row>& fresh, const QList<Row>& previous)
{
    QVector<bool> taken(previous.size(), false);
    for (Row& row : fresh) {
        for (qsizetype i = 0; i < previous.size(); ++i) {
            Row same = row;
            same.id = previous[i].id;
            if (!taken[i] && same == previous[i]) {
                taken[i] = true;
                row.id = previous[i].id;
                break;
            }
        }
    }
}

void keepIds(QMap<QString, TavConfig::Scenario>& fresh, const QMap<QString, TavConfig::Scenario>& previous)
{
    for (auto it = fresh.begin(); it != fresh.end(); ++it) {
        if (previous.contains(it.key()))
            keepIds(it->events, previous[it.key()].events);
    }
}

void keepIds(TavConfig& fresh, const TavConfig& previous)
{
    keepIds(fresh.cards, previous.cards);
    keepIds(fresh.watch, previous.watch);
    keepIds(fresh.monthly, previous.monthly);
    keepIds(fresh.incomes, previous.incomes);
    keepIds(fresh.milestones, previous.milestones);
    keepIds(fresh.scenarios, previous.scenarios);
}

// One clash as a person reads it: "the bill “Yoga”", "the step “Laptop” of plan A", "title".
QString clashText(const QString& where)
{
    static const QRegularExpression row(QStringLiteral(R"(^(\w+)\[(.*?)\])"));
    static const QRegularExpression step(QStringLiteral(R"(^scenarios\.(.+)\.events\[(.*?)\])"));
    static const QRegularExpression plan(QStringLiteral(R"(^scenarios\.([^.]+))"));
    static const QHash<QString, QString> kinds{
        {QStringLiteral("monthly"), QStringLiteral("the bill")},
        {QStringLiteral("incomes"), QStringLiteral("the income")},
        {QStringLiteral("milestones"), QStringLiteral("the milestone")},
        {QStringLiteral("cards"), QStringLiteral("the credit card")},
        {QStringLiteral("watch"), QStringLiteral("the watched balance")},
    };
    // “Loan”, or “Loan” (day 1) where rows of one name are told apart.
    const auto named = [](const QString& row) {
        const QString detail = row.section(rowDetailMark, 1);
        const QString name = QStringLiteral("“%1”").arg(row.section(rowDetailMark, 0, 0));
        return detail.isEmpty() ? name : name + QStringLiteral(" (%1)").arg(detail);
    };
    if (const auto m = step.match(where); m.hasMatch())
        return QStringLiteral("the step %1 of plan %2").arg(named(m.captured(2)), m.captured(1));
    if (const auto m = plan.match(where); m.hasMatch())
        return QStringLiteral("plan %1").arg(m.captured(1));
    if (const auto m = row.match(where); m.hasMatch() && kinds.contains(m.captured(1)))
        return QStringLiteral("%1 %2").arg(kinds[m.captured(1)], named(m.captured(2)));
    return where.section(QLatin1Char('.'), 0, 0);
}

} // namespace

ConfigStore::ConfigStore(Engine& engine, QObject* parent) : ConfigStore(engine.dataDir(), parent)
{
}

ConfigStore::ConfigStore(const QString& dataDir, QObject* parent) : QObject(parent), m_dataDir(dataDir)
{
    // Until a read succeeds, what is in memory grew from the defaults: they are the base of the first merge.
    m_snapshot = planObject(m_tav, {});
    m_base = m_tav;
    m_watch = new FileWatch(
        tavPath(),
        [this] {
            if (m_loadFailed)
                refresh();
        },
        this);
    load();
}

QString ConfigStore::tavPath() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("tav.json"));
}

QString ConfigStore::accountsPath() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("accounts.json"));
}

void ConfigStore::setTav(const TavConfig& tav)
{
    if (m_tav == tav)
        return;
    m_tav = tav;
    emit tavChanged();
}

void ConfigStore::setAccounts(const AccountNameMap& accounts)
{
    if (m_accounts == accounts)
        return;
    m_accounts = accounts;
    emit accountsChanged();
}

void ConfigStore::setError(const QString& error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void ConfigStore::load()
{
    loadPlan(false);
    loadAccounts();
}

void ConfigStore::refresh()
{
    loadPlan(true);
}

// Reads tav.json into the store. With `keepEdits` and anything unsaved here, only the refusal to save ends (when the
// file reads): the edits stay, and so does the base they are to be merged from. False when the file cannot be read.
bool ConfigStore::loadPlan(bool keepEdits)
{
    QByteArray bytes;
    QString problem;
    const Read read = readBytes(tavPath(), bytes, problem);
    std::optional<Plan> decoded;
    if (read == Read::Ok)
        decoded = decodePlan(bytes, &problem);

    if (!decoded && read != Read::Missing) {
        // The plan in memory stays as it is (the defaults at start), and nothing is saved over the file.
        m_loadFailed = true;
        m_watch->setOn(true);
        setError(QStringLiteral("tav.json could not be read (%1) — fix it in a text editor, then Revert. "
                                "Nothing is saved until then.")
                     .arg(problem));
        return false;
    }

    const bool wasFailed = m_loadFailed;
    m_loadFailed = false;
    m_watch->setOn(false);
    if (!keepEdits || planObject(m_tav, m_passthrough) == m_snapshot) {
        const Plan plan = decoded ? *decoded : Plan{TavConfig(), {}};
        m_passthrough = plan.others;
        m_snapshot = planObject(plan.tav, plan.others);
        TavConfig tav = plan.tav;
        keepIds(tav, m_tav);
        m_base = tav;
        setTav(tav);
    }
    if (!keepEdits || wasFailed)
        setError({});
    if (wasFailed)
        emit fileReadsAgain();
    return true;
}

// accounts.json holds exactly what a save would write there, so the save leaves it as it is.
bool ConfigStore::accountsOnDiskAre(const AccountNameMap& names) const
{
    QByteArray bytes;
    QString problem;
    if (readBytes(accountsPath(), bytes, problem) != Read::Ok)
        return false;
    return jsonfields::parseObject(bytes, nullptr) == AccountNames::toJson(names);
}

// Where tav.json could not be read, whether it reads now; the edits here stay either way.
bool ConfigStore::readableAgain()
{
    return !m_loadFailed || loadPlan(true);
}

void ConfigStore::loadAccounts()
{
    QByteArray bytes;
    QString problem;
    const Read read = readBytes(accountsPath(), bytes, problem);
    if (read == Read::Missing) {
        m_accountsLoadFailed = false;
        return;
    }
    std::optional<AccountNameMap> names;
    if (read == Read::Ok)
        names = AccountNames::fromJson(bytes, &problem);
    if (names) {
        m_accountsLoadFailed = false;
        setAccounts(*names);
        return;
    }
    // The names already in memory stay; the file is kept as the person left it.
    m_accountsLoadFailed = true;
    m_accountsProblem = problem;
    if (!m_loadFailed)
        setError(QStringLiteral("accounts.json could not be read (%1) — fix it in a text editor, then Revert. "
                                "The account names are not saved until then.")
                     .arg(problem));
}

void ConfigStore::save()
{
    if (!readableAgain()) {
        setError(QStringLiteral("tav.json could not be read, so nothing was saved (it would have replaced your plan "
                                "with blanks). Fix the file, then Revert."));
        return;
    }

    // tav.json has other writers (hand edits, an assistant pointed at the data folder), so the save writes what was
    // changed here since the last load or save over the file as it is now. A file removed since gets the whole plan.
    // The tools write under the data folder's lock; the read, the merge and the writes happen while holding it.
    const DataLock lock(m_dataDir, DataLock::kSaveWait);
    if (!lock.held()) {
        setError(QStringLiteral("could not save: ") + lock.why());
        return;
    }
    QByteArray bytes;
    QString problem;
    QJsonObject disk = m_snapshot;
    // The file as it stands, every key as written there.
    std::optional<QJsonObject> asWritten;
    switch (readBytes(tavPath(), bytes, problem)) {
    case Read::Missing:
        break;
    case Read::Failed:
        setError(QStringLiteral("could not save: ") + problem);
        return;
    case Read::Ok:
        if (const auto plan = decodePlan(bytes, &problem)) {
            disk = planObject(plan->tav, plan->others);
            asWritten = jsonfields::parseObject(bytes, nullptr);
            break;
        }
        // Broken elsewhere since it was read: kept as it is, and the edits here stay for a save once it is mended.
        m_loadFailed = true;
        m_watch->setOn(true);
        setError(QStringLiteral("tav.json could not be read (%1), so nothing was saved — fix it in a text editor, "
                                "then save again.")
                     .arg(problem));
        return;
    }

    const QJsonObject mine = planObject(m_tav, m_passthrough);
    QStringList conflicts;
    const QJsonObject merged = mergeJson(m_snapshot, disk, mine, &conflicts, planRows(m_base, m_tav));
    const QString clash = conflicts.isEmpty() ? QString() : keepBackup(bytes, conflicts);
    // A save that changes nothing in the file leaves it byte for byte as it is.
    if (merged != asWritten && !writeFileAtomically(tavPath(), jsonfields::pretty(merged), &problem)) {
        setError(QStringLiteral("could not save: ") + problem);
        return;
    }
    if (!clash.isEmpty())
        emit clashed(clash);
    m_snapshot = merged;
    if (merged != mine)
        publish(merged);
    m_base = m_tav;

    if (m_accountsLoadFailed) {
        setError(QStringLiteral("accounts.json could not be read (%1), so the account names were not saved. "
                                "Fix the file, then Revert.")
                     .arg(m_accountsProblem));
        return;
    }
    if (!accountsOnDiskAre(m_accounts)
        && !writeFileAtomically(accountsPath(), jsonfields::pretty(AccountNames::toJson(m_accounts)), &problem)) {
        setError(QStringLiteral("could not save: ") + problem);
        return;
    }
    setError({});
}

bool ConfigStore::saveScenarios()
{
    if (!readableAgain()) {
        setError(QStringLiteral("tav.json could not be read, so the plans were not saved. "
                                "Fix the file, then Settings → Revert."));
        return false;
    }
    const DataLock lock(m_dataDir, DataLock::kSaveWait);
    if (!lock.held()) {
        setError(QStringLiteral("could not save the plans: ") + lock.why());
        return false;
    }
    QByteArray bytes;
    QString problem;
    if (readBytes(tavPath(), bytes, problem) != Read::Ok) {
        setError(QStringLiteral("could not save the plans: ") + problem);
        return false;
    }
    const auto doc = jsonfields::parse(bytes, &problem);
    if (!doc) {
        setError(QStringLiteral("could not save the plans: ") + problem);
        return false;
    }
    if (!doc->isObject()) {
        setError(QStringLiteral("tav.json is not a JSON object — the plans were not saved"));
        return false;
    }
    // Only the plans are written, merged as a whole save merges: a plan changed elsewhere and not here is kept.
    QJsonObject top = doc->object();
    const QJsonValue mine = TavConfig::scenariosToJson(m_tav.scenarios);
    QStringList conflicts;
    const QJsonValue plans = mergeJson(QJsonObject{{scenariosKey, m_snapshot.value(scenariosKey)}},
                                       QJsonObject{{scenariosKey, plansAsWritten(top)}},
                                       QJsonObject{{scenariosKey, mine}}, &conflicts, planRows(m_base, m_tav))
                                 .value(scenariosKey);
    const bool changed = plans != top.value(scenariosKey);
    top.insert(scenariosKey, plans);
    const QString clash = conflicts.isEmpty() ? QString() : keepBackup(bytes, conflicts);
    if (changed && !writeFileAtomically(tavPath(), jsonfields::pretty(top), &problem)) {
        setError(QStringLiteral("could not save the plans: ") + problem);
        return false;
    }
    if (!clash.isEmpty())
        emit clashed(clash);
    m_snapshot.insert(scenariosKey, plans);
    if (plans != mine) {
        // The other fields keep their unsaved edits: only the plans were written.
        if (const auto written = TavConfig::fromJson(QJsonValue(QJsonObject{{scenariosKey, plans}}))) {
            TavConfig tav = m_tav;
            tav.scenarios = written->scenarios;
            keepIds(tav.scenarios, m_tav.scenarios);
            setTav(tav);
        }
    }
    m_base.scenarios = m_tav.scenarios;
    setError({});
    return true;
}

QString ConfigStore::keepBackup(const QByteArray& replaced, const QStringList& conflicts)
{
    // What the other writer put there and this save overrode; a failure to keep it does not stop the save.
    const clashbackup::Result kept =
        clashbackup::keep(m_dataDir, QStringLiteral("tav.json"), replaced, QDateTime::currentDateTimeUtc());
    QStringList what;
    for (const QString& where : conflicts) {
        const QString text = clashText(where);
        if (!what.contains(text))
            what << text;
    }
    return clashNote(QStringLiteral("tav.json"), what, kept.name, kept.ok, kept.problem);
}

void ConfigStore::publish(const QJsonObject& plan)
{
    const auto tav = TavConfig::fromJson(QJsonValue(plan));
    if (!tav)
        return;
    QJsonObject others = plan;
    for (const QString& key : TavConfig::keys())
        others.remove(key);
    m_passthrough = others;
    TavConfig published = *tav;
    keepIds(published, m_tav);
    setTav(published);
}

bool ConfigStore::hasUnsavedEdits() const
{
    return planObject(m_tav, m_passthrough) != m_snapshot;
}
