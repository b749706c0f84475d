#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class Engine;

// One colour theme as the theme tool lists it. The pages are restyled by the tool itself; the application only shows
// the list, keeps the choice in the `theme` setting and dresses its own windows after it.
struct ThemeInfo
{
    QString id;
    QString name;
    std::optional<bool> dark;                     // none: the theme leaves light or dark to the system
    std::optional<QMap<QString, QString>> colors; // "ink", "panel", "paper", "emerald", "coral", "gold", as hex

    bool operator==(const ThemeInfo&) const = default;

    // The list in the tool's output: the text from its first "[" to the end, read strictly. Any fault (no "[",
    // malformed JSON, a missing id or name, a value of the wrong type in any element) gives the empty list, never a
    // partial one.
    static QList<ThemeInfo> decodeList(const QString& output);

    // The themes, listed once per process through the shared engine (theme_lib.py list --json, 15 s) on the first
    // call, which waits for it; a second caller meanwhile waits for the first. Later calls return the same list.
    static const QList<ThemeInfo>& themes();
    // Starts that one listing on a worker thread, so that the first themes() finds it done, or waits only for the
    // rest of it.
    static void listAhead();
    // For tests: the list themes() gives from now on, instead of running the tool.
    static void setThemesForTesting(const QList<ThemeInfo>& themes);

    // The first theme of `list` whose id is exactly `id`.
    static std::optional<ThemeInfo> find(const QList<ThemeInfo>& list, const QString& id);
};
