#include "settings/ThemeInfo.h"

#include "engine/Engine.h"
#include "engine/ToolCommands.h"
#include "platform/Json.h"

#include <QJsonArray>

#include <future>
#include <mutex>

namespace {

std::optional<ThemeInfo> decodeTheme(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::ObjectReader r(value);
    ThemeInfo theme;
    theme.id = r.text(QStringLiteral("id"));
    theme.name = r.text(QStringLiteral("name"));
    theme.dark = r.optBoolean(QStringLiteral("dark"));
    theme.colors = r.optTextMap(QStringLiteral("colors"));
    if (!r.ok())
        return std::nullopt;
    return theme;
}

std::once_flag g_started;
std::shared_future<QList<ThemeInfo>> g_listing;
std::optional<QList<ThemeInfo>> g_testThemes;

void startListing()
{
    // The exit status is not looked at: a tool that warns and still prints its list is believed.
    std::call_once(g_started, [] {
        // The engine is made here, on the caller's thread, if it is not yet: never by the worker.
        Engine* engine = &Engine::shared();
        g_listing = std::async(std::launch::async, [engine] {
                        // The list may have been asked for before the application object was made.
                        const ToolCommand command = ToolCommands::themeList();
                        const std::optional<Engine::Result> ahead = engine->takeAhead(command);
                        return ThemeInfo::decodeList((ahead ? *ahead : engine->runTool(command)).output);
                    }).share();
    });
}

} // namespace

QList<ThemeInfo> ThemeInfo::decodeList(const QString& output)
{
    const qsizetype start = output.indexOf(QLatin1Char('['));
    if (start < 0)
        return {};
    const std::optional<QJsonValue> parsed = Json::parse(output.mid(start).toUtf8());
    if (!parsed || !parsed->isArray())
        return {};
    QList<ThemeInfo> list;
    for (const QJsonValue& element : parsed->toArray()) {
        std::optional<ThemeInfo> theme = decodeTheme(element);
        if (!theme)
            return {};
        list.append(*theme);
    }
    return list;
}

const QList<ThemeInfo>& ThemeInfo::themes()
{
    if (g_testThemes)
        return *g_testThemes;
    startListing();
    return g_listing.get();
}

void ThemeInfo::listAhead()
{
    if (!g_testThemes)
        startListing();
}

void ThemeInfo::setThemesForTesting(const QList<ThemeInfo>& themes)
{
    g_testThemes = themes;
}

std::optional<ThemeInfo> ThemeInfo::find(const QList<ThemeInfo>& list, const QString& id)
{
    for (const ThemeInfo& theme : list) {
        if (theme.id == id)
            return theme;
    }
    return std::nullopt;
}
