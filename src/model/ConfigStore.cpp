#include "model/ConfigStore.h"

#include "engine/Engine.h"
#include "model/JsonFields.h"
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
    QFile file(path);
    if (!QFileInfo::exists(path)) {
        problem = QStringLiteral("No such file or directory");
        return Read::Missing;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
        return Read::Failed;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        problem = file.errorString();
        return Read::Failed;
    }
    return Read::Ok;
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
    std::optional<TavConfig> decoded;
    if (read == Read::Ok)
        decoded = TavConfig::fromJson(bytes, &problem);

    if (decoded) {
        // The decode already proved the bytes are a JSON object.
        QJsonObject others = jsonfields::parseObject(bytes, nullptr).value_or(QJsonObject());
        for (const QString& key : TavConfig::keys())
            others.remove(key);
        m_passthrough = others;
        m_loadFailed = false;
        setTav(*decoded);
        setError({});
    } else if (read == Read::Missing) {
        m_passthrough = {};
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

    QJsonObject top = m_tav.toJson();
    for (auto it = m_passthrough.begin(); it != m_passthrough.end(); ++it)
        top.insert(it.key(), it.value());

    QString problem;
    if (!writeFileAtomically(tavPath(), jsonfields::pretty(top), &problem)) {
        setError(QStringLiteral("could not save: ") + problem);
        return;
    }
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
    QJsonObject top = doc->object();
    top.insert(QStringLiteral("scenarios"), TavConfig::scenariosToJson(m_tav.scenarios));
    if (!writeFileAtomically(tavPath(), jsonfields::pretty(top), &problem)) {
        setError(QStringLiteral("could not save the plans: ") + problem);
        return false;
    }
    setError({});
    return true;
}
