#!/usr/bin/env bash
# Checks the include rules that keep the app module layered: app/core/ and app/ui/ stay below
# everything else, an area reaches another area only through its records and services (never its
# screens), and platform/ knows nothing of app/. platform/maps/ is the platform layer with widgets, so
# a header that includes it is screen-side. Reads the `#include` lines of every .h/.cpp under app/ and
# platform/ of ROOT (default: this repo).
# Usage: scripts/check_includes.sh [ROOT]
# Prints one line per offending include (file:line, the include, the rule) and exits 1; prints
# nothing and exits 0 when all hold; exits 2 when ROOT is not a source tree.
set -euo pipefail
export LC_ALL=C

root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)}
die() { printf 'check_includes: %s\n' "$*" >&2; exit 2; }
cd "$root" 2>/dev/null || die "no folder $root"
dirs=()
for dir in app platform; do
  [ -d "$dir" ] && dirs+=("$dir")
done
# A mistyped root would otherwise pass with nothing checked.
[ ${#dirs[@]} -gt 0 ] || die "$root has neither app/ nor platform/"

# Top-level folders of app/ that are not areas.
rooms="core ui shell startup tour desktop"

# Qt Widgets class headers; QGraphics* and QStyleOption* are matched as prefixes below.
widgets="
QAbstractButton QAbstractItemDelegate QAbstractItemView QAbstractScrollArea QAbstractSlider
QAbstractSpinBox QApplication QBoxLayout QButtonGroup QCalendarWidget QCheckBox QColorDialog
QColumnView QComboBox QCommandLinkButton QCommonStyle QCompleter QDataWidgetMapper QDateEdit
QDateTimeEdit QDial QDialog QDialogButtonBox QDockWidget QDoubleSpinBox QErrorMessage QFileDialog
QFileIconProvider QFocusFrame QFontComboBox QFontDialog QFormLayout QFrame QGridLayout QGroupBox
QHBoxLayout QHeaderView QInputDialog QItemDelegate QKeySequenceEdit QLCDNumber QLabel QLayout
QLayoutItem QLineEdit QListView QListWidget QListWidgetItem QMainWindow QMdiArea QMdiSubWindow QMenu
QMenuBar QMessageBox QPlainTextEdit QProgressBar QProgressDialog QProxyStyle QPushButton
QRadioButton QRubberBand QScrollArea QScrollBar QScroller QSizeGrip QSizePolicy QSlider
QSpacerItem QSpinBox QSplashScreen QSplitter QStackedLayout QStackedWidget QStatusBar QStyle
QStyleFactory QStylePainter QStyledItemDelegate QSystemTrayIcon QTabBar QTabWidget QTableView
QTableWidget QTableWidgetItem QTextBrowser QTextEdit QTimeEdit QToolBar QToolBox QToolButton
QToolTip QTreeView QTreeWidget QTreeWidgetItem QUndoView QVBoxLayout QWhatsThis QWidget
QWidgetAction QWizard QWizardPage
"

# One awk pass reads every file; the rules are judged at the end, once every header is known to
# be screen-side or not (an include may name a header read later).
find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) | sort |
  awk -v rooms="$rooms" -v widgets="$widgets" '
function is_widgets_header(h) {
  return (h in widget) || h ~ /^QtWidgets(\/|$)/ || h ~ /^QGraphics/ || h ~ /^QStyleOption/
}
function area_of(path,  part, count) {
  count = split(path, part, "/")
  if (part[1] != "app" || count < 3 || (part[2] in room)) return ""
  return part[2]
}
function screen_reason(path,  name) {
  name = path
  sub(/.*\//, "", name)
  if (match(name, /_(screen|dialog|page|sheet|view|routes)\.h$/)) return "its name ends in " substr(name, RSTART)
  if (path in widget_include) return "it includes " widget_include[path]
  return ""
}
function report(i, rule) {
  printf "%s:%d: #include \"%s\": %s\n", from[i], at[i], to[i], rule
  broken = 1
}
BEGIN {
  broken = 0
  count = split(rooms, list, " ")
  for (i = 1; i <= count; i++) room[list[i]] = 1
  count = split(widgets, list, /[ \n]+/)
  for (i = 1; i <= count; i++) if (list[i] != "") widget[list[i]] = 1
}
{
  path = $0
  line = 0
  while ((getline text < path) > 0) {
    line++
    if (text !~ /^[ \t]*#[ \t]*include[ \t]*["<]/) continue
    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", text)
    quoted = substr(text, 1, 1) == "\""
    header = substr(text, 2)
    sub(quoted ? "\".*" : ">.*", "", header)
    if (!(path in widget_include)) {
      if (!quoted && is_widgets_header(header)) widget_include[path] = "<" header ">"
      if (quoted && header ~ /^app\/ui\//) widget_include[path] = "\"" header "\""
      # platform/maps/ is the one platform layer with widgets: the map a screen places.
      if (quoted && header ~ /^platform\/maps\//) widget_include[path] = "\"" header "\""
    }
    if (quoted && header ~ /^app\//) {
      n++
      from[n] = path; at[n] = line; to[n] = header
    }
  }
  close(path)
}
END {
  for (i = 1; i <= n; i++) {
    if (from[i] ~ /^platform\//) {
      report(i, "platform/ may include nothing from app/")
    } else if (from[i] ~ /^app\/core\//) {
      if (to[i] !~ /^app\/core\//) report(i, "app/core/ may include from app/ only app/core/")
    } else if (from[i] ~ /^app\/ui\//) {
      if (to[i] !~ /^app\/(core|ui)\//) report(i, "app/ui/ may include from app/ only app/core/ and app/ui/")
    } else {
      mine = area_of(from[i])
      theirs = area_of(to[i])
      if (mine == "" || theirs == "" || mine == theirs) continue
      # The document preview is how every screen that shows a document opens one.
      if (to[i] == "app/rendering/document_preview_dialog.h") continue
      why = screen_reason(to[i])
      if (why != "")
        report(i, "an area may use another area only through its records and services: this app/" theirs "/ header is screen-side (" why ")")
    }
  }
  exit broken
}'
