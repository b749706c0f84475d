#include "model/ConfigStore.h"

#include "engine/Engine.h"
#include "model/JsonFields.h"
#include "model/JsonMerge.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

enum class Read { Ok, Missing, Failed };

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

} // namespace

ConfigStore::ConfigStore(Engine& engine, QObject* parent)
    : ConfigStore(engine.dataDir(), parent)
{
}

ConfigStore::ConfigStore(const QString& dataDir, QObject* parent)
    : QObject(parent)
    , m_dataDir(dataDir)
{
    load();
}

QString ConfigStore::tavPath() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("tav.json"));
}

QString ConfigStore::backupPath() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("tav.json.bak"));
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
    QByteArray bytes;
    QString problem;
    const Read read = readBytes(tavPath(), bytes, problem);
    std::optional<Plan> decoded;
    if (read == Read::Ok)
        decoded = decodePlan(bytes, &problem);

    if (decoded) {
        m_passthrough = decoded->others;
        m_snapshot = planObject(decoded->tav, decoded->others);
        m_loadFailed = false;
        setTav(decoded->tav);
        setError({});
    } else if (read == Read::Missing) {
        m_passthrough = {};
        m_snapshot = planObject(TavConfig(), {});
        m_loadFailed = false;
        setTav(TavConfig());
        setError({});
    } else {
        // The plan in memory stays as it is (the defaults at start), and nothing is saved over the file.
        m_loadFailed = true;
        setError(QStringLiteral("tav.json could not be read (%1) — fix it in a text editor, then Revert. "
                                "Nothing is saved until then.")
                     .arg(problem));
    }

    loadAccounts();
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
    if (m_loadFailed) {
        setError(QStringLiteral("tav.json could not be read, so nothing was saved (it would have replaced your plan "
                                "with blanks). Fix the file, then Revert."));
        return;
    }

    // tav.json has other writers (hand edits, an assistant pointed at the data folder), so the save writes what was
    // changed here since the last load or save over the file as it is now. A file removed since gets the whole plan.
    QByteArray bytes;
    QString problem;
    QJsonObject disk = m_snapshot;
    switch (readBytes(tavPath(), bytes, problem)) {
    case Read::Missing:
        break;
    case Read::Failed:
        setError(QStringLiteral("could not save: ") + problem);
        return;
    case Read::Ok:
        if (const auto plan = decodePlan(bytes, &problem)) {
            disk = planObject(plan->tav, plan->others);
            break;
        }
        // Broken elsewhere since it was read: kept as it is, and the edits here stay for a save once it is mended.
        setError(QStringLiteral("tav.json could not be read (%1), so nothing was saved — fix it in a text editor, "
                                "then save again.")
                     .arg(problem));
        return;
    }

    const QJsonObject mine = planObject(m_tav, m_passthrough);
    QStringList conflicts;
    const QJsonObject merged = mergeJson(m_snapshot, disk, mine, &conflicts);
    if (!conflicts.isEmpty())
        keepBackup(bytes);
    if (!writeFileAtomically(tavPath(), jsonfields::pretty(merged), &problem)) {
        setError(QStringLiteral("could not save: ") + problem);
        return;
    }
    m_snapshot = merged;
    if (merged != mine)
        publish(merged);

    if (m_accountsLoadFailed) {
        setError(QStringLiteral("accounts.json could not be read (%1), so the account names were not saved. "
                                "Fix the file, then Revert.")
                     .arg(m_accountsProblem));
        return;
    }
    if (!writeFileAtomically(accountsPath(), jsonfields::pretty(AccountNames::toJson(m_accounts)), &problem)) {
        setError(QStringLiteral("could not save: ") + problem);
        return;
    }
    setError({});
}

bool ConfigStore::saveScenarios()
{
    if (m_loadFailed) {
        setError(QStringLiteral("tav.json could not be read, so the plans were not saved. "
                                "Fix the file, then Settings → Revert."));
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
                                       QJsonObject{{scenariosKey, mine}}, &conflicts)
                                 .value(scenariosKey);
    top.insert(scenariosKey, plans);
    if (!conflicts.isEmpty())
        keepBackup(bytes);
    if (!writeFileAtomically(tavPath(), jsonfields::pretty(top), &problem)) {
        setError(QStringLiteral("could not save the plans: ") + problem);
        return false;
    }
    m_snapshot.insert(scenariosKey, plans);
    if (plans != mine) {
        // The other fields keep their unsaved edits: only the plans were written.
        if (const auto written = TavConfig::fromJson(QJsonValue(QJsonObject{{scenariosKey, plans}}))) {
            TavConfig tav = m_tav;
            tav.scenarios = written->scenarios;
            setTav(tav);
        }
    }
    setError({});
    return true;
}

void ConfigStore::keepBackup(const QByteArray& replaced)
{
    // What the other writer put there and this save overrode; a failure to keep it does not stop the save.
    writeFileAtomically(backupPath(), replaced);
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
    setTav(*tav);
}
