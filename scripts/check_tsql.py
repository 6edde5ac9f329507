#!/usr/bin/python3
"""Checks that what the programs send to SQL Server is T-SQL that SQL Server 2008 accepts.

  check_tsql.py --statements FILE [--script FILE ...] [--sources ROOT --allow FILE]
  check_tsql.py --sqlite-side FILE     the SQLite renderings of the recorded statements must be refused
  check_tsql.py --self-test            each known fault is found, each good form passes

FILE holds the JSON lines the Db layer appends under PARLOUR_SQL_RECORD: {"server", "sqlite", "site",
"params"}, params being the bound values as SQL Server receives them.
A script is the output of `parlour-db sqlserver-script`: batches separated by "go" lines.

The grammar is sqlfluff's T-SQL dialect. Around it, what a grammar cannot see: ODBC '?' markers
(parsed as @p1, @p2...), function names that are not SQL Server 2008 built-ins, SQLite words,
true/false, Chinese text without the N prefix, a view or procedure not alone in its batch, date
parts DATEADD/DATEDIFF do not take, date texts whose meaning depends on the login's language.
Dynamic SQL in `exec sp_executesql N'...'` is checked as a batch of its own.
"""
import argparse
import json
import multiprocessing
import os
import re
import sys
import time

# Functions SQL Server 2008 has; anything newer (try_cast, iif, concat, format, trim...) is refused.
BUILTINS = set("""
abs acos ascii asin atan atn2 avg cast ceiling char charindex checksum checksum_agg coalesce col_length
col_name convert cos count count_big current_timestamp current_user datalength dateadd datediff datename
datepart day db_id db_name degrees dense_rank difference exp floor getdate getutcdate grouping
host_name ident_current isdate isnull isnumeric left len log log10 lower ltrim max min month nchar newid
ntile nullif object_id object_name objectproperty patindex pi power quotename radians rand rank replace
replicate reverse right round row_number rtrim scope_identity sign sin soundex space sqrt square stdev
stuff str substring sum suser_sname sysdatetime tan unicode upper user_name var year
""".split())

DATEPARTS = set("""
year yy yyyy quarter qq q month mm m dayofyear dy y day dd d week wk ww weekday dw w hour hh
minute mi n second ss s millisecond ms microsecond mcs nanosecond ns
""".split())

# Words that mean the statement was written for SQLite (or for a server newer than 2008).
FOREIGN = [
    (r"\|\|", "'||' concatenation (use + through the dialect)"),
    (r"\blimit\s+\d", "LIMIT (use top through the dialect)"),
    (r"\breturning\b", "RETURNING (use OUTPUT ... INTO)"),
    (r"\bglob\b", "GLOB"),
    (r"\bautoincrement\b", "AUTOINCREMENT"),
    (r"\bpragma\b", "PRAGMA"),
    (r"\b(true|false)\b", "true/false literal (SQL Server has none; use 1/0 or the flag words)"),
    (r"\bcreate\s+or\s+alter\b", "CREATE OR ALTER (SQL Server 2016 SP1)"),
    (r"\bif\s+not\s+exists\s+\w", "IF NOT EXISTS without a query"),
    (r"\bdrop\s+\w+\s+if\s+exists\b", "DROP ... IF EXISTS (SQL Server 2016)"),
    (r"\boffset\s+\S+\s+rows\b", "OFFSET ... ROWS (SQL Server 2012)"),
    (r"\bnow\s*\(", "now()"),
]

LITERAL = re.compile(r"(N?)'((?:[^']|'')*)'", re.S)
PLACEHOLDER = re.compile(r"\?")
CREATE_MODULE = re.compile(r"\bcreate\s+(view|proc|procedure|function|trigger)\b", re.I)
DATE_FUNC = re.compile(r"\b(dateadd|datediff|datepart|datename)\s*\(\s*([^,\s)]+)", re.I)
LANGUAGE_DATE = re.compile(r"^\d{4}-\d{2}-\d{2}( \d{1,2}:\d{2}.*)?$")
# A bound text in the row date-time or date form: a date-time or a date that travels as text, read by
# the login's date format ('2026-12-05' is 12 May under a British login).
DATE_TEXT_PARAM = re.compile(r"^\d{4}-\d{2}-\d{2}( \d{1,2}:\d{2}|$)")
DYNAMIC = re.compile(r"\bexec(?:ute)?\s*(?:\(\s*|sp_executesql\s+)N'((?:[^']|'')*)'", re.I)

_linter = None


def linter():
    global _linter
    if _linter is None:
        from sqlfluff.core import FluffConfig, Linter
        _linter = Linter(config=FluffConfig(overrides={"dialect": "tsql"}))
    return _linter


def blank_literals(sql):
    """The text with every string literal's content replaced by spaces (positions kept)."""
    return LITERAL.sub(lambda m: m.group(1) + "'" + " " * len(m.group(2)) + "'", sql)


def strip_comments(sql):
    sql = re.sub(r"/\*.*?\*/", " ", sql, flags=re.S)
    return re.sub(r"--[^\n]*", " ", sql)


def odbc_markers(sql):
    """'?' outside literals becomes @p1, @p2... as the driver sends them."""
    out, n, pos = [], 0, 0
    def number(text):
        nonlocal n
        parts = text.split("?")
        res = parts[0]
        for p in parts[1:]:
            n += 1
            res += "@p%d" % n + p
        return res
    for m in LITERAL.finditer(sql):
        out.append(number(sql[pos:m.start()]))
        out.append(m.group(0))
        pos = m.end()
    out.append(number(sql[pos:]))
    return "".join(out), n


def lexical_faults(batch):
    """Faults a grammar does not see. batch: one batch as SQL Server receives it."""
    faults = []
    code = strip_comments(blank_literals(batch))
    low = code.lower()
    for pattern, why in FOREIGN:
        if re.search(pattern, low):
            faults.append(why)
    for m in LITERAL.finditer(strip_comments(batch)):
        if not m.group(1) and re.search(r"[^\x00-\x7f]", m.group(2)):
            faults.append("text literal with Chinese characters lacks the N prefix: '%s'" % m.group(2))
        if LANGUAGE_DATE.match(m.group(2)):
            faults.append("date literal '%s' is read by the login's date format (use 'yyyy-MM-ddTHH:mm:ss')" % m.group(2))
    for m in DATE_FUNC.finditer(code):
        if m.group(2).lower() not in DATEPARTS:
            faults.append("%s does not take the date part %s" % (m.group(1), m.group(2)))
    for m in CREATE_MODULE.finditer(code):
        if code[:m.start()].strip():
            faults.append("CREATE %s is not the first statement of its batch" % m.group(1).upper())
    return faults


def grammar_faults(batch):
    parsed = linter().parse_string(batch)
    faults = ["T-SQL grammar: %s" % v.desc() if hasattr(v, "desc") else "T-SQL grammar: %s" % v
              for v in parsed.violations]
    tree = parsed.tree
    if tree is None:
        return faults or ["T-SQL grammar: nothing parsed"]
    if not faults and any(True for _ in tree.recursive_crawl("unparsable")):
        faults.append("T-SQL grammar: unparsable section")
    for fn in tree.recursive_crawl("function_name"):
        name = fn.raw.strip().strip("[]").lower()
        if "." in name:  # schema-qualified: a user function
            continue
        if name not in BUILTINS:
            faults.append("%s() is not a SQL Server 2008 built-in function" % name)
    return faults


def check_batch(batch):
    """All faults of one batch (a statement the programs send, or a script batch)."""
    sql, _ = odbc_markers(batch)
    faults = lexical_faults(sql) + grammar_faults(sql)
    for m in DYNAMIC.finditer(sql):
        inner = m.group(1).replace("''", "'")
        faults += ["in dynamic SQL: " + f for f in check_batch(inner)]
    return sorted(set(faults))


def script_batches(text):
    text = text.lstrip("\ufeff")
    batches, cur = [], []
    for line in text.splitlines():
        if line.strip().lower() == "go":
            batches.append("\n".join(cur))
            cur = []
        else:
            cur.append(line)
    batches.append("\n".join(cur))
    return [b for b in batches if strip_comments(b).strip()]


def check_all(items, jobs):
    """Checks each distinct batch once (the two scripts share most of theirs)."""
    distinct = list(dict.fromkeys(batch for _, batch in items))
    if jobs > 1 and len(distinct) > 20:
        with multiprocessing.Pool(jobs) as pool:
            faults = pool.map(check_batch, distinct, chunksize=8)
    else:
        faults = [check_batch(b) for b in distinct]
    found = dict(zip(distinct, faults))
    return [(label, batch, found[batch]) for label, batch in items]


def read_records(path):
    """One record per statement; "runs" holds the bound values of each line written for it."""
    records = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                r = json.loads(line)
                first = records.setdefault(r["server"], dict(r, runs=[]))
                first["runs"].append((r["site"], r.get("params", [])))
    return list(records.values())


def param_faults(runs, sql=None, schema=None):
    """Bound values SQL Server would read differently by the login's language. With the schema, a
    date-looking text that goes into a text column (a message reading '2026-12-05') is a text."""
    text_targets = set()
    if sql and schema:
        import check_tsql_types
        text_targets = {i for i, column, _ in check_tsql_types.param_targets(sql, schema)
                        if column is not None and column[0] == "text"}
    faults = []
    for site, params in runs:
        for i, v in enumerate(params):
            if isinstance(v, str) and DATE_TEXT_PARAM.match(v) and i not in text_targets:
                faults.append("date or date-time bound as text '%s' at %s (bind the QDate/QDateTime value)" % (v, site))
    return sorted(set(faults))


# ---- statement literals in the sources that no test reached ----

VERB = re.compile(r"^\s*(select|insert\s+into|update|delete|exec|truncate\s+table|with)\s+\S", re.I)
TABLE_REF = re.compile(r"\b(from|into|update|join)\s+(zy_|sms_|Vzy_)\w+", re.I)
CPP_LITERAL = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')


def source_statements(path):
    """(line, text) for each run of adjacent string literals that looks like SQL."""
    src = open(path, encoding="utf-8").read()
    # Comments hold no statements.
    src = re.sub(r"//[^\n]*", lambda m: " " * len(m.group(0)), src)
    runs, cur, cur_line, last_end = [], [], 0, -1
    for m in CPP_LITERAL.finditer(src):
        between = src[last_end:m.start()] if last_end >= 0 else None
        text = bytes(m.group(1), "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8", "replace") \
            if "\\" in m.group(1) else m.group(1)
        if between is not None and between.strip() == "" and cur:
            cur.append(text)
        else:
            if cur:
                runs.append((cur_line, "".join(cur)))
            cur, cur_line = [text], src.count("\n", 0, m.start()) + 1
        last_end = m.end()
    if cur:
        runs.append((cur_line, "".join(cur)))
    return [(line, text) for line, text in runs if VERB.match(text) or TABLE_REF.search(text)]


def squash(s):
    return re.sub(r"\s+", " ", s).strip().lower()


def unreached(roots, records, allow):
    # A dialect piece's SQLite side is reached when its statement runs on SQLite.
    sent = [squash(r["server"]) for r in records] + [squash(r["sqlite"]) for r in records if r["sqlite"]]
    missing = []
    for root in roots:
        for folder in ("gateway", "sms", "store", "tools"):
            for dirpath, _, files in os.walk(os.path.join(root, folder)):
                for name in sorted(files):
                    if not name.endswith((".cpp", ".h")):
                        continue
                    path = os.path.join(dirpath, name)
                    rel = os.path.relpath(path, root)
                    for line, text in source_statements(path):
                        if allowed(rel, text, allow):
                            continue
                        chunks = [squash(c) for c in re.split(r"%\d+", text) if squash(c)]
                        if not any(all(c in s for c in chunks) for s in sent):
                            missing.append("%s:%d: %s" % (rel, line, squash(text)))
    return missing


def read_allow(path):
    entries = []
    if path and os.path.exists(path):
        for line in open(path, encoding="utf-8"):
            line = line.split("#", 1)[0].strip()
            if line:
                file_part, _, prefix = line.partition(" ")
                entries.append((file_part, squash(prefix)))
    return entries


def allowed(rel, text, allow):
    return any(rel == f and squash(text).startswith(p) for f, p in allow)


# ---- the known faults and good forms ----

SELF_TEST = [
    # (statement, fault expected or None when it must pass)
    ("select fid from zy_cmdata where fip = ? limit 1", "LIMIT"),
    ("select top 1 fid from zy_cmdata where fip = ?", None),
    ("select datediff_mi(fdatetime, getdate()) from zy_jshuiyy", "datediff_mi() is not"),
    ("select DATEDIFF(mi, fdatetime, getdate()) from zy_jshuiyy", None),
    ("select fygid || '号' from zy_yg", "'||'"),
    ("select fygid + N'号' from zy_yg", None),
    ("select cast(strftime('%H', fdatetime) as integer) from zy_xfclient", "strftime() is not"),
    ("select datetime(getdate(), (?) || ' seconds')", "datetime() is not"),
    ("select ifnull(fjg, 0) from zy_sp", "ifnull() is not"),
    ("select julianday(fdatetime) from zy_sp", "julianday() is not"),
    ("select now()", "now()"),
    ("select try_cast(fjg as int) from zy_sp", "try_cast() is not"),
    ("select iif(fjg = '', 0, 1) from zy_sp", "iif() is not"),
    ("select dateadd(minutes, 1, getdate())", "dateadd does not take the date part minutes"),
    ("select dateadd('mi', 1, getdate())", "dateadd does not take the date part"),
    ("select dateadd(mi, 1, getdate())", None),
    ("update zy_room set fstate = '空闲' where froomname = ?", "lacks the N prefix"),
    ("update zy_room set fstate = N'空闲' where froomname = ?", None),
    ("select fid from zy_xfmain where fdatetime >= '2026-12-15 08:00:00'", "login's date format"),
    ("select fid from zy_xfmain where fdatetime >= '2026-12-15T08:00:00'", None),
    ("select fid from sms_mess where fadg is null or true", "true/false"),
    ("update zy_maxxfd set fmaxxfdid = fmaxxfdid + 1 returning fmaxxfdid", "RETURNING"),
    ("select fid from zy_sp where fspid not glob '*[^0-9]*'", "GLOB"),
    ("select fid from zy_sp where fspid = ? and", "T-SQL grammar"),
    ("set nocount on; create view v as select 1 as x", "not the first statement"),
    ("create or alter view v as select 1 as x", "CREATE OR ALTER"),
    ("if object_id(N'v') is null exec sp_executesql N'create view v as select ''a'' || ''b'' as x'",
     "in dynamic SQL: '||'"),
    ("if object_id(N'v') is null exec sp_executesql N'create view v as select N''技师'' as x'", None),
    ("set nocount on; declare @bumped table (v varchar(20)); update zy_maxxfd set fmaxxfdid = "
     "cast(cast(fmaxxfdid as bigint) + 1 as varchar(20)) output inserted.fmaxxfdid into @bumped "
     "where fmaxxfdid <> ''; select v from @bumped", None),
]


PARAM_SELF_TEST = [
    ([("a.cpp:1", ["2026-12-15 08:00:00", "x"])], "bound as text"),
    ([("a.cpp:1", ["2026-12-15 8:00", 1])], "bound as text"),
    ([("a.cpp:1", ["2026-12-05", 3])], "bound as text"),
    ([("a.cpp:1", ["2026-12-15T08:00:00", "2026-12-05x", "12/05/2026", None, 3])], None),
]


def self_test():
    failures = 0
    for runs, expected in PARAM_SELF_TEST:
        faults = param_faults(runs)
        ok = (not faults) if expected is None else any(expected in f for f in faults)
        if not ok:
            failures += 1
            print("SELF-TEST FAILED: values %s\n  expected %s, found %s" % (runs, expected or "no fault", faults or "none"))
    for sql, expected in SELF_TEST:
        faults = check_batch(sql)
        ok = (not faults) if expected is None else any(expected in f for f in faults)
        if not ok:
            failures += 1
            print("SELF-TEST FAILED: %s\n  expected %s, found %s" % (sql, expected or "no fault", faults or "none"))
    print("self-test: %d cases, %d failed" % (len(SELF_TEST) + len(PARAM_SELF_TEST), failures))
    return 1 if failures else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--statements")
    ap.add_argument("--script", action="append", default=[])
    ap.add_argument("--sources", action="append", default=[])
    ap.add_argument("--allow")
    ap.add_argument("--sqlite-side")
    ap.add_argument("--self-test", action="store_true")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    a = ap.parse_args()
    if a.self_test:
        return self_test()
    started = time.monotonic()

    if a.sqlite_side:
        records = [r for r in read_records(a.sqlite_side) if r["sqlite"] and r["sqlite"] != r["server"]]
        results = check_all([(r["site"], r["sqlite"]) for r in records], a.jobs)
        # "delete from" standing in for "truncate table" is T-SQL too; any other SQLite form is not.
        accepted = [(r["site"], r["sqlite"]) for r, (_, _, faults) in zip(records, results)
                    if not faults and r["sqlite"].replace("delete from ", "truncate table ") != r["server"]]
        print("negative control: %d of %d SQLite renderings refused as T-SQL (%.1f s)"
              % (sum(1 for _, _, f in results if f), len(results), time.monotonic() - started))
        for site, sql in accepted:
            print("NOT REFUSED (the checker misses a SQLite form): %s: %s" % (site, sql))
        return 1 if accepted or not results else 0

    items = []
    records = []
    if a.statements:
        records = read_records(a.statements)
        items += [(r["site"], r["server"]) for r in records]
    for path in a.script:
        text = open(path, encoding="utf-8").read()
        items += [("%s batch %d" % (os.path.basename(path), i + 1), b) for i, b in enumerate(script_batches(text))]
    results = check_all(items, a.jobs)
    schema = {}
    if a.script:
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import check_tsql_types
        schema = check_tsql_types.read_schema(open(a.script[0], encoding="utf-8").read())
    for i, r in enumerate(records):  # the statements come first in items
        label, batch, faults = results[i]
        results[i] = (label, batch, faults + param_faults(r["runs"], r["server"], schema))
    bad = [(label, batch, faults) for label, batch, faults in results if faults]
    for label, batch, faults in bad:
        print("NOT T-SQL: %s\n  %s" % (label, batch.strip().replace("\n", "\n  ")))
        for f in faults:
            print("  - " + f)
    missing = unreached(a.sources, records, read_allow(a.allow)) if a.sources else []
    for m in missing:
        print("NEVER RUN BY A TEST (add a test, or list it with a reason in the allow file): " + m)
    print("T-SQL check: %d statements, %d script batches, %d faulty, %d statements never run (%.1f s)"
          % (len(records), len(items) - len(records), len(bad), len(missing), time.monotonic() - started))
    return 1 if bad or missing or not items else 0


if __name__ == "__main__":
    sys.exit(main())
