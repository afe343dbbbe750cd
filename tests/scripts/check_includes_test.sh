#!/usr/bin/env bash
# scripts/check_includes.sh on small fixture trees in a temporary folder (never on this repo's own
# tree): a tree of allowed includes passes; each breach is caught alone and all together, naming the
# file, its line and the include; a root that is not a source tree is refused.
set -uo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd -P)
checker="$here/../../scripts/check_includes.sh"
work=$(mktemp -d /tmp/kestrel-includes-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $what" >&2
  fi
}

# put ROOT PATH LINE...: writes a source file of the given lines.
put() {
  local root=$1 path=$2
  shift 2
  mkdir -p "$root/$(dirname "$path")"
  printf '%s\n' "$@" > "$root/$path"
}

# Every kind of include the rules allow, once.
clean="$work/clean"
put "$clean" app/main.cpp '#include "app/app.h"' '#include "app/account/account_screen.h"'
put "$clean" app/app.h '#pragma once' '#include "app/shell/shell.h"'
put "$clean" app/core/clock.h '#pragma once' '#include <QDateTime>'
put "$clean" app/core/scope.cpp '#include "app/core/clock.h"' '#include "platform/rest/client.h"'
put "$clean" app/ui/kt_button.h '#pragma once' '#include <QPushButton>' '#include "app/core/clock.h"'
put "$clean" app/ui/theme.cpp '#include "app/ui/kt_button.h"' '#include "app/core/clock.h"'
put "$clean" app/shell/shell.h '#pragma once' '#include <QMainWindow>'
put "$clean" app/shell/shell.cpp '#include "app/shell/shell.h"' \
  '#include "app/account/account_routes.h"' '#include "app/sales/quotes/quote_card.h"'
# account: a record and a service on non-widget Qt headers, and screen-side headers by name or content.
put "$clean" app/account/account.h '#pragma once' '#include <QString>' '#include <QJsonObject>'
put "$clean" app/account/account_service.h '#pragma once' '#include <QCoroTask>' \
  '#include <QObject>' '#include "app/account/account.h"' '#include "app/core/clock.h"'
put "$clean" app/account/account_screen.h '#pragma once' '#include <QWidget>'
put "$clean" app/account/account_routes.h '#pragma once' '#include <QList>' 'class QWidget;'
put "$clean" app/account/account_badge.h '#pragma once' '#include "app/ui/kt_button.h"'
put "$clean" app/account/account_panel.h '#pragma once' '#include <QtWidgets/QFrame>'
put "$clean" app/account/account_map.h '#pragma once' '#include "platform/maps/map_view.h"'
put "$clean" app/account/account_screen.cpp '#include "app/account/account_screen.h"' \
  '#include "app/account/account_badge.h"' '#include "app/ui/kt_button.h"'
# sales: another area's record and service, and its own sub-folders' screens.
put "$clean" app/sales/quotes/quote_card.h '#pragma once' '#include <QLabel>'
put "$clean" app/sales/quotes/quote_screen.cpp \
  '// #include "app/account/account_screen.h" (commented out)' \
  '#include "app/account/account.h"' '#include "app/account/account_service.h"' \
  '#include "app/sales/invoices/invoice_dialog.h"' '#include "app/ui/kt_button.h"'
put "$clean" app/sales/invoices/invoice_dialog.h '#pragma once' '#include <QDialog>'
put "$clean" platform/rest/client.h '#pragma once' '#include <QNetworkAccessManager>'

run() { bash "$checker" "$@" 2>&1; }

out=$(run "$clean")
check "clean tree passes" test $? = 0
check "clean tree prints nothing" test -z "$out"

# One breach each: what | file that gets the include | the include | words of the rule broken.
# A file that does not exist yet is made; fleet/ is an area no list names.
breaches="
core reaching an area|app/core/scope.cpp|app/account/account.h|only app/core/
core reaching ui|app/core/clock.h|app/ui/kt_button.h|only app/core/
core reaching the root|app/core/clock.h|app/app.h|only app/core/
ui reaching a cross-cutting room|app/ui/kt_button.h|app/shell/shell.h|only app/core/ and app/ui/
area to a screen by its name|app/fleet/vehicle_service.cpp|app/account/account_routes.h|records and services
area to a header on a Qt Widgets class|app/account/account.h|app/sales/quotes/quote_card.h|records and services
area to a header on a QtWidgets/ path|app/sales/quotes/quote_screen.cpp|app/account/account_panel.h|records and services
area to a header on app/ui/|app/sales/invoices/invoice_dialog.h|app/account/account_badge.h|records and services
area to a header on the map widget|app/sales/quotes/quote_screen.cpp|app/account/account_map.h|records and services
platform map reaching app|platform/maps/map_view.h|app/ui/kt_button.h|platform/ may include nothing from app/
platform reaching app|platform/rest/client.h|app/core/clock.h|platform/ may include nothing from app/
"

# add_breach ROOT FILE INCLUDE: appends the include and prints the line it landed on.
add_breach() {
  local file="$1/$2"
  mkdir -p "$(dirname "$file")"
  touch "$file"
  printf '#include "%s"\n' "$3" >> "$file"
  wc -l < "$file"
}

# The message line for a breach: file, line and include, then the rule.
names_breach() { grep -qF -- "$2:$3: #include \"$4\": " <<<"$1" && grep -qF -- "$5" <<<"$1"; }

all="$work/all"
cp -r "$clean" "$all"
count=0
while IFS='|' read -r what file include rule; do
  [ -n "$what" ] || continue
  count=$((count + 1))
  tree="$work/case$count"
  cp -r "$clean" "$tree"
  line=$(add_breach "$tree" "$file" "$include")
  add_breach "$all" "$file" "$include" >/dev/null
  out=$(run "$tree")
  check "$what: fails" test $? = 1
  check "$what: one line" test "$(wc -l <<<"$out")" = 1
  check "$what: names $file:$line and $include" names_breach "$out" "$file" "$line" "$include" "$rule"
done <<<"$breaches"

out=$(run "$all")
check "all breaches at once: fails" test $? = 1
check "all breaches at once: one line each" test "$(wc -l <<<"$out")" = "$count"

mkdir "$work/empty"
for root in "$work/missing" "$work/empty"; do
  out=$(run "$root")
  check "root ${root##*/}: refused" test $? = 2
  check "root ${root##*/}: says why" grep -qF -- "$root" <<<"$out"
done

echo "check_includes: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
