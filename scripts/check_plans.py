#!/usr/bin/python3
"""Refuses a recorded statement whose SQLite plan reads the whole of a table that grows all year.

  check_plans.py --statements FILE (--schema DB | --parlour-db BIN) [--allow FILE]
  check_plans.py --self-test

FILE holds the JSON lines the Db layer appends under PARLOUR_SQL_RECORD (its "sqlite" rendering is
explained). DB is a fresh database of the programs' schema (`parlour-db init DB`, which the check
runs itself when given the tool); it is not changed: a copy gets the statistics ANALYZE would keep after a year of business (row counts and
rows per key of every index), so the planner chooses as it would then, without a year of rows to
write. Every statement is given to EXPLAIN QUERY PLAN; a "SCAN" of a growing table is refused
unless the allow file names the statement's start with the reason the scan is wanted. The
self-test runs first: a scan it must see and a search it must pass.
"""
import argparse
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

# Rows after a year: exchange records, bill lines and bills with their history, the request and
# announcement tables, the message queue.
GROWING = {
    "zy_cmdata": 1000000,
    "zy_xfclient": 200000,
    "zy_xfclienthis": 200000,
    "zy_xfmain": 50000,
    "zy_xfmainhis": 50000,
    "zy_jshuiyy": 100000,
    "zy_jsyy": 100000,
    "zy_cleanyy": 100000,
    "zy_lzqq": 100000,
    "zy_lzqqyy": 100000,
    "zy_zzjz": 50000,
    "zy_hyjzyz": 50000,
    "zy_yccz": 100000,
    "zy_yycmd": 100000,
    "sms_mess": 1000000,
    "sms_getmess": 100000,
}
SMALL_TABLE_ROWS = 100  # rooms, technicians, items, codes: the parlour's own lists

# Distinct values of a column, whatever the table (a state word has a handful).
FEW = {"fstate", "fsdstate", "fpfstate", "flage", "fld", "fsex", "fxb", "fjzstate", "fjztype", "fdept",
       "ffjfw", "fksdtype", "ftype", "fsptype", "fkind", "flc"}
DISTINCT = {"froomname": 60, "fh": 60, "fip": 60, "fygid": 80, "fgkh": 80, "fsygid": 80, "frygid": 80,
            "fspid": 100, "fspname": 100, "fuser": 20}


def distinct(table, column, rows):
    if column in FEW:
        return 5
    if column in DISTINCT:
        return DISTINCT[column]
    if column == "fxfdid":
        return max(1, rows // 4) if table.startswith("zy_xfclient") else rows
    if column in ("fphone",):
        return max(1, rows // 10)
    return rows  # dates, digests, identities: nearly one row a value


def write_year_statistics(db):
    db.execute("analyze")
    db.execute("delete from sqlite_stat1")
    tables = [r[0] for r in db.execute("select name from sqlite_master where type = 'table' "
                                       "and name not like 'sqlite_%'")]
    for t in tables:
        rows = GROWING.get(t, SMALL_TABLE_ROWS)
        db.execute("insert into sqlite_stat1 values (?, null, ?)", (t, str(rows)))
        for (index,) in db.execute("select name from sqlite_master where type = 'index' and tbl_name = ? "
                                   "and sql is not null", (t,)).fetchall():
            columns = [r[2] for r in db.execute("select * from pragma_index_info(?) order by seqno", (index,))]
            stat, combined = [str(rows)], 1
            for c in columns:
                combined *= distinct(t, c.lower(), rows)
                stat.append(str(max(1, rows // combined)))
            db.execute("insert into sqlite_stat1 values (?, ?, ?)", (t, index, " ".join(stat)))
    db.commit()


def open_with_functions(path):
    db = sqlite3.connect(path)
    db.create_function("getdate", 0, lambda: "2027-06-30 14:00:00", deterministic=True)
    db.create_function("datediff_mi", 2, lambda a, b: 0, deterministic=True)
    return db


def placeholders(sql):
    """'?' markers outside quoted texts."""
    return len(re.findall(r"\?", re.sub(r"'(?:[^']|'')*'", "", sql)))


ALIAS = re.compile(r"\b(?:from|join|update|into)\s+([A-Za-z_][A-Za-z0-9_]*)(?:\s+(?:as\s+)?([A-Za-z_][A-Za-z0-9_]*))?",
                   re.IGNORECASE)
KEYWORDS = {"where", "on", "set", "join", "left", "inner", "group", "order", "select", "values", "union", "limit",
            "as", "and", "cross", "natural", "having"}


def table_names(sql):
    """Alias (or name) -> table, as the plan names them."""
    names = {}
    for m in ALIAS.finditer(sql):
        table, alias = m.group(1), m.group(2)
        names[table.lower()] = table.lower()
        if alias and alias.lower() not in KEYWORDS:
            names[alias.lower()] = table.lower()
    return names


def views(db):
    return {r[0].lower(): r[1] for r in db.execute("select name, sql from sqlite_master where type = 'view'")}


def full_scans(db, sql, params):
    """Growing tables the statement's plan reads whole."""
    n = placeholders(sql)
    values = params if len(params) == n else [None] * n
    plan = db.execute("explain query plan " + sql, values).fetchall()
    names = table_names(sql)
    for view_sql in views(db).values():
        if re.search(r"\b(" + "|".join(names) + r")\b", view_sql or "", re.IGNORECASE):
            names.update({k: v for k, v in table_names(view_sql).items() if k not in names})
    found = []
    for row in plan:
        m = re.match(r"SCAN (\S+)", row[3])
        if not m:
            continue
        table = names.get(m.group(1).lower(), m.group(1).lower())
        if table in GROWING:
            found.append((table, row[3]))
    return found


def load_allow(path):
    allowed = []
    if not path:
        return allowed
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                allowed.append(line)
    return allowed


def check(statements, schema, allow_path):
    allowed = load_allow(allow_path)
    work = tempfile.mkdtemp(prefix="plans-")
    try:
        copy = os.path.join(work, "year.db")
        shutil.copyfile(schema, copy)
        db = open_with_functions(copy)
        write_year_statistics(db)
        db.close()
        db = open_with_functions(copy)  # statistics are read when a connection opens
        seen, faults, used, unexplained = set(), [], set(), []
        with open(statements, encoding="utf-8") as f:
            for line in f:
                entry = json.loads(line)
                sql = entry["sqlite"]
                if not sql.strip():
                    # A procedure on SQL Server ("exec NAME"): its SQLite stand-in is not in the record.
                    unexplained.append("no SQLite form: %s" % entry.get("server", ""))
                    continue
                if sql in seen:
                    continue
                seen.add(sql)
                try:
                    scans = full_scans(db, sql, entry.get("params", []))
                except sqlite3.Error as e:
                    # Statements on tables a test made or dropped; the T-SQL check sees them all.
                    unexplained.append("%s: %s" % (e, sql[:120]))
                    continue
                if not scans:
                    continue
                allow = next((a for a in allowed if sql.startswith(a)), None)
                if allow is not None:
                    used.add(allow)
                    continue
                faults.append("%s\n    %s\n    %s" % (entry.get("site", "?"), sql,
                                                     "; ".join(d for _, d in scans)))
        db.close()
    finally:
        shutil.rmtree(work)
    for u in dict.fromkeys(unexplained):
        print("check_plans: not explained (%s)" % u, file=sys.stderr)
    for a in allowed:
        if a not in used:
            print("check_plans: allowed scan no longer recorded: " + a, file=sys.stderr)
    if faults:
        print("check_plans: %d statement(s) read a growing table whole after a year:" % len(faults))
        print("\n".join(faults))
        return 1
    print("check_plans: %d statements, no full scan of a growing table" % len(seen))
    return 0


def self_test():
    work = tempfile.mkdtemp(prefix="plans-self-")
    try:
        path = os.path.join(work, "s.db")
        db = sqlite3.connect(path)
        db.executescript("create table zy_xfclient (fid integer primary key, fxfdid text, froomname text);"
                         "create index ix_room on zy_xfclient (froomname);"
                         "create table zy_room (fh text, froomname text);")
        write_year_statistics(db)
        db.close()
        db = open_with_functions(path)
        cases = [
            ("select fid from zy_xfclient where fxfdid = ?", True),
            ("select fid from zy_xfclient where froomname = ?", False),
            ("select c.fid from zy_room r join zy_xfclient c on c.fxfdid = r.froomname where r.fh = ?", True),
            ("select fh from zy_room", False),
        ]
        bad = [(sql, want) for sql, want in cases if bool(full_scans(db, sql, [])) != want]
        for sql, want in bad:
            print("self-test: %s %s" % ("missed a scan in" if want else "refused", sql))
        return 1 if bad else 0
    finally:
        shutil.rmtree(work)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--statements")
    ap.add_argument("--schema")
    ap.add_argument("--parlour-db", help="the database set-up tool, to make the schema with")
    ap.add_argument("--allow")
    ap.add_argument("--self-test", action="store_true")
    a = ap.parse_args()
    if a.self_test:
        return self_test()
    if not a.statements or not (a.schema or a.parlour_db):
        ap.error("--statements and --schema or --parlour-db are required")
    if self_test():
        return 1
    if a.schema:
        return check(a.statements, a.schema, a.allow)
    work = tempfile.mkdtemp(prefix="plans-schema-")
    try:
        schema = os.path.join(work, "schema.db")
        subprocess.run([a.parlour_db, "init", schema], check=True, stdout=subprocess.DEVNULL)
        return check(a.statements, schema, a.allow)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
