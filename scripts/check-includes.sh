#!/usr/bin/env bash
# Who may include whom, from the ground up: platform → engine → model → core → the subsystem folders → app.
# A folder includes what lies below it; a subsystem folder reaches another subsystem only through the headers of
# the things they share, listed below; app, at the top, may include everything. core holds what the subsystems
# decide and store, below their windows. The windowless layers (platform but platform/gui, engine, model, core: the
# library purslet_core) never include platform/gui, nor a header of a Qt module with windows (only QtCore and
# QtNetwork), so the core stays free of widgets and of the web engine. Prints every include that breaks a rule and
# fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
src="${1:-$root/src}"

# The headers of what subsystems share, each holding the shared thing alone (or little besides).
shared="
app/WebView.h                 LocalPage, the page view
app/Banners.h                 ErrorBanner
setup/AccountNamer.h          the account namer
statements/ImportPanels.h     the open panels for statements and budgets
statements/CategoriesView.h   the settings window's Categories tab
board/CardsTab.h              the settings window's Cards tab
budget/PlanEditor.h           the plan editor, also the settings window's Plans tab
investments/Ticker.h          TickerModel, the quote ticker
settings/ThemeInfo.h          a colour theme
settings/ThemedChrome.h       the window dressing the main, update and settings windows wear
update/Updater.h              the self-update, also on the General settings tab
"

cd "$src"
includes="$(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort |
    xargs grep -nH '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' || true)"
printf '%s\n' "$includes" | awk -v shared="$shared" -v script="scripts/check-includes.sh" '
BEGIN {
    n = split(shared, lines, "\n")
    for (i = 1; i <= n; i++) if (split(lines[i], w, " ") > 0) allow[w[1]] = 1
    split("setup statements board budget investments settings send update", s, " ")
    for (i in s) subsystem[s[i]] = 1
    rule["platform"] = "platform includes nothing above it"
    rule["platform/gui"] = "platform/gui includes only platform"
    rule["engine"] = "engine includes only platform"
    rule["model"] = "model includes only platform and engine"
    rule["core"] = "core includes only platform, engine and model"
}
function folder(path) {
    if (path ~ /^platform\/gui\//) return "platform/gui"
    if (path !~ /\//) return ""
    return substr(path, 1, index(path, "/") - 1)
}
function ok(from, header,    to) {
    to = folder(header)
    if (to == from || from == "app") return 1
    if (from == "platform") return 0
    if (from == "platform/gui" || from == "engine") return to == "platform"
    if (from == "model") return to == "platform" || to == "engine"
    if (from == "core") return to == "platform" || to == "engine" || to == "model"
    if (to == "platform" || to == "platform/gui" || to == "engine" || to == "model" || to == "core") return 1
    return header in allow
}
{
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest; sub(/:.*/, "", line)
    header = rest; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
    from = folder(file)
    if (!(from in subsystem) && !(from in rule) && from != "app") next
    if (header ~ /\.\./) {
        printf "src/%s:%s: includes \"%s\": name headers from src/, without \"..\"\n", file, line, header
        bad = 1
    } else if (header ~ /\// && !ok(from, header)) {
        why = (from in rule) ? rule[from] : from " includes platform, engine, model, core, its own folder and the shared headers " script " lists"
        printf "src/%s:%s: includes \"%s\": %s\n", file, line, header, why
        bad = 1
    }
}
END { exit bad }
' >&2 || { echo "check-includes: some folders reach where they should not (see above)." >&2; exit 1; }

# The windowless layers take from Qt only QtCore and QtNetwork: a header found in another Qt module's folder (a widget,
# a window, the web engine) and in neither of those breaks the rule.
# The self-update's object stays beside its window as the chief file of update/, and is as windowless as the core.
windowless_elsewhere="update/Updater.h update/Updater.cpp"
qt="$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || true)"
[ -d "$qt" ] || qt=/usr/include/x86_64-linux-gnu/qt6
if [ -d "$qt/QtCore" ]; then
    gui_bad=0
    while IFS= read -r hit; do
        file="${hit%%:*}"; rest="${hit#*:}"; line="${rest%%:*}"
        header="$(printf '%s' "$rest" | sed 's/^[^<]*<//; s/>.*//')"
        name="${header#Qt*/}"
        if [ -e "$qt/QtCore/$name" ] || [ -e "$qt/QtNetwork/$name" ]; then continue; fi
        for module in "$qt"/Qt*; do
            if [ -e "$module/$name" ] || { [ "$header" != "$name" ] && [ "${header%%/*}" = "$(basename "$module")" ]; }; then
                echo "src/$file:$line: includes <$header> of $(basename "$module"): the windowless core links no GUI" >&2
                gui_bad=1
                break
            fi
        done
    done < <({ find platform engine model core -path platform/gui -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) \
                   -print 2>/dev/null; ls $windowless_elsewhere 2>/dev/null; } | sort |
             xargs grep -nH '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' || true)
    if [ "$gui_bad" = 1 ]; then
        echo "check-includes: the windowless core includes a GUI header (see above)." >&2
        exit 1
    fi
fi
echo "check-includes: every include keeps to its layer."
