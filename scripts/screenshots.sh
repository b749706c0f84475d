#!/usr/bin/env bash
# Takes a picture of every screen Purslet shows, to review the look in one go.
#   scripts/screenshots.sh [folder] [pattern] [locale]
#                              (default: ./screenshots; with a pattern, an extended regular expression, only the
#                              pictures whose names match it; with a locale such as de_DE, the application runs in
#                              it, its money and days as a person there sees them, and each name starts with it)
#
# It makes a fresh demo folder, starts build/bin/purslet on it under Xvfb and drives the real application from
# outside, as a person would: clicks, keyboard shortcuts and the menus. Nothing in the application knows about it.
# Settings live in a throwaway home, so the person's own settings are neither read nor changed.
#
# To add a screen, add one row to SCREENS below:  <picture name> | <steps>
# The steps are the small functions under "Steps"; every screen starts from the Today tab with nothing open over
# the window (the log pane, once opened, stays open: its row comes last). Rows whose name holds {numbers} are taken
# twice, with numbers hidden and shown.
# Every row is also taken in the dark Midnight theme ("dark-" before its name), and the tabs and the settings tabs
# once more with the windows at their smallest ("min-" before the name).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$here/screenshots}")"
only="${2:-}"
shots_locale="${3:-}"

SCREENS=$(cat <<'EOF'
tab-today-{numbers}        | tab 0
tab-plans-{numbers}        | tab 1
tab-plans-steps-{numbers}  | tab 1; click 400 410; sleep 1
tab-budget-{numbers}       | tab 2
tab-calendar-{numbers}     | tab 3
tab-board-{numbers}        | tab 4
sheet-card-{numbers}       | tab 4; click 410 240; sleep 4
sheet-card-rules           | tab 4; click 410 240; sleep 4; click 133 795; sleep 1.5
sheet-card-emptied-name    | tab 4; click 410 240; sleep 4; in_window 'Portland weekend' 186 76; keys ctrl+a BackSpace
tab-ledger-{numbers}       | tab 5
tab-accounts-{numbers}     | tab 6
tab-holdings-{numbers}     | tab 7
tab-setup                  | tab 8
tab-help                   | tab 9
menu-purslet               | menubar 0
menu-actions               | menubar 1
menu-add                   | toolbar Add
window-about               | menubar 0 1
window-software-update     | menubar 0 2
window-settings            | keys ctrl+comma
sheet-new-card             | keys ctrl+shift+n
sheet-new-card-rule-{numbers} | keys ctrl+shift+n; in_window 'New card' 352 140; typed Trip; keys Return; typed uber; keys Return Tab Tab space
sheet-new-card-plan-{numbers} | keys ctrl+shift+n; in_window 'New card' 352 140; typed Trip; keys Return; typed uber; keys Return Tab Tab space; keys Return
sheet-new-card-rule-end-{numbers} | keys ctrl+shift+n; in_window 'New card' 352 140; typed Trip; keys Return; wheel 'New card' 400 250 30
sheet-import-statements-picker | keys ctrl+shift+i
sheet-budget-editor        | keys ctrl+shift+b
sheet-budget-editor-end    | keys ctrl+shift+b; wheel 'Your budget' 300 400 15
sheet-budget-spreadsheet-picker | menubar 1 5
sheet-manage-statements    | menubar 1 6
sheet-investments          | menubar 1 7
sheet-investments-red-number | menubar 1 7; in_window 'Investments' 590 163; typed 296.85 dollars; keys Tab
sheet-send-to-device       | menubar 1 8
alert-file-provisional-rows | menubar 1 9
sheet-setup-assistant      | menubar 1 11
sheet-setup-assistant-link | menubar 1 11; keys Return
sheet-categorize-{numbers} | tab 5; page_click ledger.html '[data-act="cat"].unc' '[data-act="cat"]'; sleep 3
sheet-categorize-typed     | tab 5; page_click ledger.html '[data-act="cat"].unc' '[data-act="cat"]'; sleep 3; keys Tab; typed Ho
sheet-plan-a-step          | toolbar Add 7
sheet-watch-a-balance      | toolbar Add 8
sheet-monthly-bill         | toolbar Add 9
sheet-milestone            | toolbar Add 10
sheet-plan-a-step-red-day  | toolbar Add 7; typed hello; keys Tab
sheet-plan-a-step-calendar | toolbar Add 7; keys F4
settings-general           | settings_tab 0
settings-bills-and-income  | settings_tab 1
settings-bills-red-amount  | settings_tab 1; click 488 214; keys ctrl+a; typed abc; keys Tab
settings-plans             | settings_tab 2
settings-cards             | settings_tab 3
settings-cards-emptied-name | settings_tab 3; in_window 'Settings' 350 143; keys ctrl+a BackSpace
settings-categories        | settings_tab 4
settings-appearance        | settings_tab 5
settings-accounts          | settings_tab 6
main-revealed-after-hide-setting | toolbar Reveal; settings_tab 0; click 360 281; click 360 281; keys Escape
log-pane-{numbers}         | toolbar Log
EOF
)

# Taken with the live ticker on, its quotes from a feed on this computer.
TICKER_SCREENS=$(cat <<'EOF'
ticker-strip-{numbers}     | tab 7
sheet-investments-ticker   | menubar 1 7
EOF
)

# Where the toolbar's buttons sit, counted in pixels from the window's right edge (the toolbar is right-aligned;
# moves when a button's text or icon changes). The tab bar's first tab sits at TAB_X,TAB_Y from the top left.
declare -A TOOLBAR_FROM_RIGHT=([Settings]=58 [Log]=138 [Refresh]=217 [Add]=296 [Reveal]=400)
TAB_X=20
TAB_Y=61
# In the settings window: its first tab, and the Appearance tab's second swatch.
SETTINGS_TAB_X=75
SETTINGS_TAB_Y=25
SWATCH_1_X=111
SWATCH_1_Y=170
SWATCH_2_X=285
SWATCH_2_Y=170
SIZE=1400x900

if [ -z "${PURSLET_SCREENSHOTS_INNER:-}" ]; then
  for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing; run scripts/install-deps.sh" >&2; exit 1; }
  done
  [ -x "$here/build/bin/purslet" ] || { echo "screenshots: build Purslet first (scripts/build.sh)" >&2; exit 1; }
  mkdir -p "$out"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  "$here/scripts/make-demo.sh" "$work/demo" >"$work/make-demo.log" 2>&1 || {
    cat "$work/make-demo.log" >&2; echo "screenshots: the demo folder could not be made" >&2; exit 1; }
  PURSLET_SCREENSHOTS_INNER="$work" xvfb-run -a -s "-screen 0 ${SIZE}x24" "$0" "$out" "$only" "$shots_locale"
  echo "Pictures in $out"
  exit 0
fi

work="$PURSLET_SCREENSHOTS_INNER"
# A free port on this computer for the web engine's debugging, through which page_click reaches into a page.
DEBUG_PORT=$(/usr/bin/python3 -I -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
app_pid=""
main=""
look=light # the pass's look: light, dark or min (the windows at their smallest)

# ---- Steps ----

# tab N: the Nth tab, counted from Today (0).
tab() {
  click "$TAB_X" "$TAB_Y"
  local i
  for ((i = 0; i < $1; i++)); do xdotool key ctrl+Tab; sleep 0.2; done
  drawn
}

# menubar M [N]: opens the Mth menu of the menu bar; with N, chooses its Nth item.
menubar() {
  xdotool key alt
  sleep 0.3
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Right; done
  xdotool key Down
  sleep 0.6
  if [ $# -gt 1 ]; then
    for ((i = 1; i < $2; i++)); do xdotool key Down; sleep 0.05; done
    xdotool key Return
    sleep 2
  fi
}

# toolbar NAME [N]: clicks a toolbar button; with N, chooses the Nth item of the menu it opens.
toolbar() {
  local width
  width=$(xdotool getwindowgeometry --shell "$main" | sed -n 's/^WIDTH=//p')
  click $((width - TOOLBAR_FROM_RIGHT[$1])) 34
  sleep 0.8
  if [ $# -gt 1 ]; then
    local i
    for ((i = 0; i < $2; i++)); do xdotool key Down; sleep 0.05; done
    xdotool key Return
    sleep 2
  fi
}

# settings_tab N: opens the settings window on its Nth tab, counted from General (0).
settings_tab() {
  keys ctrl+comma
  local settings i
  settings=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Settings$' | tail -1)
  [ "$look" = min ] && smallest "$settings"
  xdotool mousemove --window "$settings" "$SETTINGS_TAB_X" "$SETTINGS_TAB_Y" click 1
  sleep 0.3
  for ((i = 0; i < $1; i++)); do xdotool key ctrl+Tab; sleep 0.2; done
  sleep 0.5
}

# pick_theme X Y LOOK: picks the swatch at X,Y on the settings window's Appearance tab, waits until the pages are
# drawn again in the theme's LOOK (dark or light) and closes the settings window.
pick_theme() {
  settings_tab 5
  local settings i
  settings=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Settings$' | tail -1)
  xdotool mousemove --window "$settings" "$1" "$2" click 1
  for ((i = 0; i < 240; i++)); do
    pages_are "$3" && break
    sleep 0.25
  done
  xdotool key Escape # the settings window closes on Escape like any dialog
  sleep 0.3
  click "$TAB_X" "$TAB_Y"
  drawn
}

# pages_are LOOK: whether every page of the demo folder is drawn dark (the Midnight theme's restyling is in it), or
# light (in none of them). The original look's block also names the dark look, for a dark window, but not first.
pages_are() {
  local page
  for page in "$work"/demo/data/*.html; do
    if grep -q '<style id="pu-theme">:root{color-scheme:dark' "$page"; then [ "$1" = dark ] || return 1; else [ "$1" = light ] || return 1; fi
  done
}

# smallest WINDOW: makes a window as small as the application lets it be (the least size it asks of the window
# manager).
smallest() {
  local size
  size=$(xprop -id "$1" WM_NORMAL_HINTS | sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p')
  [ -n "$size" ] || return 0
  # shellcheck disable=SC2086
  xdotool windowsize "$1" $size
  sleep 0.8
}

# in_window TITLE X Y: clicks at X,Y inside the open window named TITLE (a field of a sheet).
in_window() {
  local w
  w=$(xdotool search --onlyvisible --pid "$app_pid" --name "^$1\$" 2>/dev/null | tail -1 || true)
  [ -n "$w" ] || return 0
  xdotool mousemove --window "$w" "$2" "$3" click 1
  sleep 0.3
}

# wheel TITLE X Y N: turns the mouse wheel N notches down over X,Y inside the open window named TITLE (scrolls a
# list; nothing is clicked).
wheel() {
  local w
  w=$(xdotool search --onlyvisible --pid "$app_pid" --name "^$1\$" 2>/dev/null | tail -1 || true)
  [ -n "$w" ] || return 0
  xdotool mousemove --window "$w" "$2" "$3"
  sleep 0.2
  xdotool click --repeat "$4" --delay 50 5
  sleep 0.5
}

# keys K...: presses keys (xdotool names) in the main window.
keys() {
  xdotool key "$@"
  sleep 2
}

# typed TEXT: types text into whatever has the keyboard focus.
typed() {
  xdotool type --delay 40 "$*"
  sleep 0.5
}

click() {
  xdotool mousemove --window "$main" "$1" "$2" click 1
  sleep 0.3
}

# page_click PAGE SELECTOR...: clicks, as a script of the page would, the first element matching the first CSS SELECTOR
# that matches one in the shown page whose file is PAGE (ledger.html), wherever it falls: a row of a long list has no
# fixed place to click.
# The script runs through the web engine's debugging port, open on this computer only while pictures are taken.
page_click() {
  local i
  for ((i = 0; i < 40; i++)); do
    /usr/bin/python3 -I - "$DEBUG_PORT" "$@" <<'PY' && { sleep 0.5; return 0; }
import base64, json, os, socket, struct, sys, urllib.request
port, page, selectors = sys.argv[1], sys.argv[2], sys.argv[3:]
try:
    targets = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json/list" % port, timeout=5))
except OSError:
    sys.exit(1)
found = [t for t in targets if t.get("type") == "page" and t.get("url", "").split("?")[0].endswith("/" + page)]
if not found:
    sys.exit(1)
path = "/" + found[0]["webSocketDebuggerUrl"].split("/", 3)[3]
sock = socket.create_connection(("127.0.0.1", int(port)), timeout=10)
sock.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n"
              % (path, port, base64.b64encode(os.urandom(16)).decode())).encode())
answer = b""
while b"\r\n\r\n" not in answer:
    answer += sock.recv(4096)
script = ("(function(){var e=null;%s.some(function(s){return e=document.querySelector(s)});if(!e)return false;"
          "e.scrollIntoView({block:'center'});e.click();return true})()" % json.dumps(selectors))
body = json.dumps({"id": 1, "method": "Runtime.evaluate",
                   "params": {"expression": script, "returnByValue": True}}).encode()
mask = os.urandom(4)
head = bytes([0x81]) + (bytes([0x80 | len(body)]) if len(body) < 126 else bytes([0x80 | 126]) + struct.pack(">H", len(body)))
sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(body)))
data = answer.split(b"\r\n\r\n", 1)[1]
def take(n):
    global data
    while len(data) < n:
        data += sock.recv(65536)
    part, data = data[:n], data[n:]
    return part
while True:
    first, size = take(2)
    size &= 0x7F
    if size == 126:
        size = struct.unpack(">H", take(2))[0]
    elif size == 127:
        size = struct.unpack(">Q", take(8))[0]
    reply = json.loads(take(size) or b"{}") if first & 0x0F == 1 else {}
    if reply.get("id") == 1:
        sys.exit(0 if reply.get("result", {}).get("result", {}).get("value") is True else 1)
PY
    sleep 0.25
  done
  echo "screenshots: nothing matches ${*:2} in $1" >&2
}

# ---- Running the application ----

# start_app HIDE [TICKER [THEME]]: starts Purslet with the numbers hidden or not, the live ticker on or off, and a
# theme already chosen (the pages stay as the demo folder has them).
start_app() {
  local hide="$1"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  mkdir -p "$XDG_CONFIG_HOME/Purslet"
  printf '[General]\nhideNumbers=%s\ntickerOn=%s\ntheme=%s\n' "$hide" "${2:-false}" "${3:-classic}" \
    >"$XDG_CONFIG_HOME/Purslet/Purslet.conf"
  [ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
  # The person's locale, as the desktop hands it to a program it starts: money, numbers and days all follow it.
  # (Given to Purslet alone: this script's own shell need not have the locale installed.)
  local locale=()
  [ -n "$shots_locale" ] && locale=(LANG="$shots_locale.UTF-8" LC_ALL="$shots_locale.UTF-8")
  PURSLET_DEMO_ROOT="$work/demo" QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$DEBUG_PORT" \
    env "${locale[@]}" "$here/build/bin/purslet" >>"$work/purslet.log" 2>&1 &
  app_pid=$!
  main=""
  local i
  for ((i = 0; i < 100; i++)); do
    main=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Purslet$' 2>/dev/null | tail -1 || true)
    [ -n "$main" ] && break
    sleep 0.2
  done
  [ -n "$main" ] || { echo "screenshots: Purslet did not open its window" >&2; tail "$work/purslet.log" >&2; exit 1; }
  sleep 2
  drawn # the first page and the web engine
}

stop_app() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
}

# Closes whatever is open over the window and goes back to the Today tab. Dialogs close on Escape; a window that
# does not (there is no window manager to ask) is taken off the screen.
reset_view() {
  local w i tabs=1
  # Two Escapes (a list or an editor open in a sheet, then the sheet). A window holding what was typed (a red number)
  # asks first whether to drop it ("Close Settings?"): its picture is taken, so drop it, or the window stays open,
  # taken off the screen below, and holds every window after it. The box's drop button never starts with the focus:
  # Tab reaches it (one Tab, then two), Space presses it.
  for ((i = 0; i < 5; i++)); do
    xdotool key Escape; sleep 0.8
    if ! asks_to_drop; then
      ((i >= 1)) && break
      continue
    fi
    xdotool key --repeat "$tabs" Tab; sleep 0.2
    xdotool key space; sleep 0.5
    tabs=$((tabs + 1))
  done
  for w in $(app_windows); do
    [ "$w" = "$main" ] || xdotool windowunmap "$w"
  done
  click "$TAB_X" "$TAB_Y"
  sleep 0.3
}

# asks_to_drop: whether a box asking to close a window and drop what was typed in it is open ("Close …?").
asks_to_drop() {
  local w
  for w in $(app_windows); do
    [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == Close*\? ]] && return 0
  done
  return 1
}

# The application's windows on the screen: named top-level windows of its process (menus are unnamed and lie
# over the main window).
app_windows() {
  xdotool search --onlyvisible --pid "$app_pid" --name . 2>/dev/null || true
}

# The part of the screen the application's windows cover, as WIDTHxHEIGHT+X+Y; with a number, that many pixels
# fewer at the bottom.
window_area() {
  local trim="${1:-0}" x0=99999 y0=99999 x1=0 y1=0 w X Y WIDTH HEIGHT
  for w in $(app_windows); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -lt 20 ] || [ "$HEIGHT" -lt 20 ] && continue
    ((X < x0)) && x0=$X
    ((Y < y0)) && y0=$Y
    ((X + WIDTH > x1)) && x1=$((X + WIDTH))
    ((Y + HEIGHT > y1)) && y1=$((Y + HEIGHT))
  done
  echo "$((x1 - x0))x$((y1 - y0 - trim))+$x0+$y0"
}

# drawn: waits (at most 30 s) until the main window's content under the tabs is more than a blank page: a page
# that is still loading shows one flat colour.
drawn() {
  local i X Y WIDTH HEIGHT colours
  eval "$(xdotool getwindowgeometry --shell "$main")"
  for ((i = 0; i < 120; i++)); do
    colours=$(import -window root -crop "$((WIDTH - 40))x$((HEIGHT - 160))+$((X + 20))+$((Y + 100))" +repage \
      -format %k info: 2>/dev/null || echo 0)
    [ "${colours:-0}" -gt 40 ] && break
    sleep 0.25
  done
  settle
}

# settle: waits (at most 10 s) until the windows look the same twice in a row, a quarter of a second apart: pages
# drawn, sheets laid out, pictures in place. The bottom 40 pixels, where the live ticker scrolls without end, and a
# blinking text cursor do not count.
settle() {
  local i area before="$work/settle-before.png" after="$work/settle-after.png" changed
  area=$(window_area 40)
  import -window root -crop "$area" +repage "$before"
  for ((i = 0; i < 40; i++)); do
    sleep 0.25
    import -window root -crop "$area" +repage "$after"
    changed=$(compare -metric AE -fuzz 2% "$before" "$after" null: 2>&1 || true)
    [ "${changed%%.*}" -lt 200 ] 2>/dev/null && return 0
    mv "$after" "$before"
  done
}

# Saves the part of the screen the application's windows cover.
capture() {
  local shot="$1"
  [ -n "$shots_locale" ] && shot="$shots_locale-$1"
  settle
  import -window root -quality 10 -crop "$(window_area)" +repage "$out/$shot.png"
  echo "  $shot.png"
}

take() {
  local name="$1" steps="$2"
  reset_view
  eval "$steps"
  capture "$name"
}

# trim TEXT: the text without blanks at either end.
trim() {
  local text="$1"
  text="${text#"${text%%[![:space:]]*}"}"
  echo "${text%"${text##*[![:space:]]}"}"
}

# The rows of a table that this run takes, for the given numbers (hidden or shown) and look (light, dark or min), as
# "<picture name>|<steps>". Rows without {numbers} are taken only with the numbers hidden; the min look takes only the
# tabs and the settings tabs.
rows() {
  local screens="$1" numbers="$2" look="$3" line name steps
  while IFS= read -r line; do
    [ -z "${line// /}" ] && continue
    name="$(trim "${line%%|*}")"
    steps="$(trim "${line#*|}")" # quotes in the steps stay for eval
    if [[ "$name" == *"{numbers}"* ]]; then
      name="${name//\{numbers\}/$numbers}"
    elif [ "$numbers" = shown ]; then
      continue
    fi
    [ "$look" = min ] && [[ "$name" != tab-* && "$name" != settings-* ]] && continue
    [ "$look" = light ] || name="$look-$name"
    [ -n "$only" ] && ! [[ "$name" =~ $only ]] && continue
    echo "$name|$steps"
  done <<<"$screens"
}

# pass NUMBERS HIDE [SCREENS [TICKER [LOOK]]]: one start of the application, and a picture of each row. The dark
# look picks the Midnight theme first, as a person would, and puts the Classic theme back at the end, so the pages of
# the demo folder are light again for the next pass; the min look makes the main window as small as it goes.
pass() {
  local numbers="$1" hide="$2" screens="${3:-$SCREENS}" ticker="${4:-false}" look="${5:-light}" todo name steps
  todo=$(rows "$screens" "$numbers" "$look")
  [ -n "$todo" ] || return 0
  start_app "$hide" "$ticker"
  if [ "$look" = dark ]; then
    reset_view
    pick_theme "$SWATCH_2_X" "$SWATCH_2_Y" dark
    [ -d "$work/demo-dark" ] || cp -a "$work/demo" "$work/demo-dark"
  fi
  [ "$look" = min ] && smallest "$main"
  while IFS='|' read -r name steps; do
    take "$name" "$steps"
  done <<<"$todo"
  if [ "$look" = dark ]; then
    reset_view
    pick_theme "$SWATCH_1_X" "$SWATCH_1_Y" light
  fi
  stop_app
}

# A quote feed and a release feed on 127.0.0.1: the ticker's chart requests get fixed prices, and the update check
# finds a newer release (never downloaded here), so the update window shows what it offers.
start_feeds() {
  /usr/bin/python3 -c '
import http.server, json, sys
PRICES = {"VTI": (296.85, 294.10), "VXUS": (63.40, 63.71)}
RELEASE = {"version": "9.9.0", "date": "2026-12-01",
           "zip": {"file": "purslet-9.9.0.tar.gz", "bytes": 52000000, "sha256": "0" * 64}}
class Feed(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/release.json":
            body, found = json.dumps(RELEASE).encode(), True
        else:
            p = PRICES.get(path.rsplit("/", 1)[-1])
            body = json.dumps({"chart": {"result": [{"meta": {"regularMarketPrice": p[0],
                                                              "chartPreviousClose": p[1]}}]}} if p else {}).encode()
            found = bool(p)
        self.send_response(200 if found else 404)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Feed)
open(sys.argv[1], "w").write(str(server.server_port))
server.serve_forever()
' "$work/feed-port" &
  feed_pid=$!
  trap 'kill "$feed_pid" 2>/dev/null || true' EXIT
  local i
  for ((i = 0; i < 50; i++)); do [ -s "$work/feed-port" ] && break; sleep 0.1; done
  export PURSLET_QUOTE_FEED="http://127.0.0.1:$(cat "$work/feed-port")"
  export PURSLET_UPDATE_FEED="http://127.0.0.1:$(cat "$work/feed-port")/release.json"
}

start_feeds
pass hidden true
pass shown false
pass hidden true "$SCREENS" false dark
pass shown false "$SCREENS" false dark
pass hidden true "$SCREENS" false min
pass hidden true "$TICKER_SCREENS" true
pass shown false "$TICKER_SCREENS" true

# ---- The statement import sheet ----
# The demo mode opens the import sheet on the files named in PURSLET_DEMO_IMPORT as the window appears, so every
# state below is its own start of the application:  <picture name> | <files> | <steps>
# The statements are the shared samples, read in place, and a small text PDF made here. The after states import
# into the demo folder, so this block runs last. Numbers are shown: the sheets show what is being imported.
samples="$(realpath -m "${PURSLET_SAMPLES_DIR:-$here/../shared/samples}")/statements"
IMPORT_SCREENS=$(cat <<'EOF'
sheet-import-review        | CSV OFX PDF      | sleep 1
sheet-import-errors        | BROKEN MISSING CSV CARD | sleep 1
sheet-import-card-heading  | DECARD           | sleep 1
sheet-import-after         | CSV OFX PDF      | in_window 'Import statements' 185 334; typed Riverside; keys Return; sleep 8
sheet-import-after-balance | CARD             | in_window 'Import statements' 185 148; typed Travel Card; keys Return; sleep 8
sheet-statements-imported  | NONE             | menubar 1 6
EOF
)

# A one-page statement PDF whose text the application's PDF reader finds (Courier text, no embedded fonts).
make_statement_pdf() {
  /usr/bin/python3 -I - "$1" <<'PY'
import sys
lines = ["Riverside Credit Union", "Checking Account Statement", "Statement period 2026-11-01 to 2026-11-30", "",
         "Opening balance 2,400.00", "2026-11-03  Corner Grocery          -84.20",
         "2026-11-07  Payroll deposit       1,850.00", "2026-11-12  City Water Utility      -62.15",
         "2026-11-18  Bookshop on Main        -23.40", "2026-11-25  Rent November        -1,200.00", "",
         "Closing balance 2,880.25"]
text = ("BT /F1 11 Tf 14 TL 60 760 Td\n" + "\n".join("(%s) Tj T*" % l for l in lines) + "\nET").encode()
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"]
pdf, offsets = bytearray(b"%PDF-1.4\n"), []
for n, body in enumerate(objs, 1):
    offsets.append(len(pdf))
    pdf += b"%d 0 obj\n%s\nendobj\n" % (n, body)
xref = len(pdf)
pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offsets)
pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(sys.argv[1], "wb").write(pdf)
PY
}

# import_pass LOOK: the rows above in the light or the dark theme, in order, each its own start of the application.
import_pass() {
  local look="$1" line name files steps paths f theme=classic
  declare -A file=(
    [CSV]="$samples/csv/csv2ofx-schwab-checking.csv" [OFX]="$samples/ofx/ofxparse-checking.ofx"
    [CARD]="$samples/qfx/qfxparser-cc-no-ledgerbal.qfx" [PDF]="$work/riverside-statement.pdf"
    [DECARD]="$here/tests/tav/fixtures/de_card_preamble.csv"
    [BROKEN]="$work/not-a-statement.csv" [MISSING]="$work/moved-away.ofx")
  make_statement_pdf "$work/riverside-statement.pdf"
  printf 'Nothing here is a statement.\n' >"$work/not-a-statement.csv"
  # Each pass starts from the demo folder as it was before any import, its pages in the pass's theme.
  [ -d "$work/demo-light" ] || cp -a "$work/demo" "$work/demo-light"
  rm -rf "$work/demo"
  if [ "$look" = dark ]; then
    theme=midnight
    cp -a "$work/demo-dark" "$work/demo" 2>/dev/null || cp -a "$work/demo-light" "$work/demo"
  else
    cp -a "$work/demo-light" "$work/demo"
  fi
  while IFS= read -r line; do
    [ -z "${line// /}" ] && continue
    IFS='|' read -r name files steps <<<"$line"
    name="$(echo "$name" | xargs)"
    [ "$look" = light ] || name="$look-$name"
    [ -n "$only" ] && ! [[ "$name" =~ $only ]] && continue
    paths=""
    for f in $files; do
      [ "$f" = NONE ] || paths="$paths:${file[$f]}"
    done
    if [ -n "$paths" ]; then export PURSLET_DEMO_IMPORT="${paths#:}"; else unset PURSLET_DEMO_IMPORT; fi
    start_app false false "$theme"
    sleep 6 # the files' dry runs
    eval "$steps"
    capture "$name"
    stop_app
  done <<<"$IMPORT_SCREENS"
  unset PURSLET_DEMO_IMPORT
}

import_pass light
import_pass dark
kill "$feed_pid" 2>/dev/null || true
