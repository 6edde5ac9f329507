#!/usr/bin/env bash
# Builds and runs every test. --sanitize runs them under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=$(bash scripts/build.sh "$@" | tail -n 1)
export QT_QPA_PLATFORM=offscreen
if [ "${1:-}" = "--sanitize" ]; then
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
# Every statement the tests make the programs prepare is recorded in its SQL Server form and
# checked as T-SQL afterwards, with the SQL Server script; a statement in the sources that no
# test reaches is named.
record="$PWD/$dir/tsql-statements.jsonl"
rm -f "$record"
(cd "$dir" && PARLOUR_SQL_RECORD="$record" ctest --output-on-failure -j2 --timeout 600)
[ "${1:-}" = "--sanitize" ] && exit 0  # the same statements; checked by the plain run
"$dir/bin/parlour-db" sqlserver-script >"$dir/tsql-script.sql"
"$dir/bin/parlour-db" sqlserver-script --replace-views >"$dir/tsql-script-replace.sql"
/usr/bin/python3 scripts/check_tsql.py --statements "$record" --script "$dir/tsql-script.sql" \
  --script "$dir/tsql-script-replace.sql" --sources . --allow scripts/tsql_unreached.txt
/usr/bin/python3 scripts/check_plans.py --statements "$record" --parlour-db "$dir/bin/parlour-db" --allow scripts/plan_scans_allowed.txt
# Negative control: the SQLite renderings of the same statements must be refused.
/usr/bin/python3 scripts/check_tsql.py --sqlite-side "$record"
# The same statements against the column types of the SQL Server script (SUM over text, unguarded
# casts, text against numbers, values longer than their column, dates bound as text, truncate);
# its self-test is the negative control: each known-bad statement is refused.
/usr/bin/python3 scripts/check_tsql_types.py --self-test
/usr/bin/python3 scripts/check_tsql_types.py --statements "$record" --script "$dir/tsql-script.sql"
# The suite again with SQLite's getdate() 90 s ahead of and behind the programs' clock (they must
# date and compare rows on the database's time), and with SQLite giving unordered rows in reverse
# (nothing may lean on the order a statement leaves to the database).
for run in PARLOUR_TEST_GETDATE_SHIFT=90 PARLOUR_TEST_GETDATE_SHIFT=-90 PARLOUR_TEST_REVERSE_UNORDERED=1; do
  echo "== ctest with $run"
  (cd "$dir" && env "$run" ctest --output-on-failure -j4 --timeout 600)
done
