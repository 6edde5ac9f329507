#!/usr/bin/python3
"""Checks the recorded statements against the column types of the SQL Server script.

  check_tsql_types.py --statements FILE --script FILE
  check_tsql_types.py --self-test      each known fault is found, each good form passes

FILE holds the JSON lines the Db layer appends under PARLOUR_SQL_RECORD ({"server", "site", "params",
"types"}); the script is the output of `parlour-db sqlserver-script`. Every column a statement names is
resolved to its type there, and what SQL Server would refuse or read differently on the tables that
script makes is named:
  - SUM or AVG over a text column (Msg 8117);
  - a cast of a text column to a number outside the dialect's number rule (Msg 245 / 8114 on '3人');
  - a text column compared with or computed against a number, a literal or a bound one (the text is
    converted to the number: Msg 245 on the first row that holds no number);
  - a bound text longer than the column it goes into or is compared with (cut or refused);
  - a date or date-time bound as text (read by the login's date format);
  - truncate table (needs ALTER on the table, which a data-writer login lacks).
"""
import argparse
import json
import re
import sys

TABLE = re.compile(r"^if object_id\(N'(\w+)'\) is null\ncreate table (\w+) \(\n(.*?)\n\);$", re.S | re.M)
COLUMN = re.compile(r"^\s*(\w+) (nvarchar|varchar|nchar|char)\((max|\d+)\)|^\s*(\w+) (\w+)", re.I)
ADD_COLUMN = re.compile(r"alter table (\w+) add (\w+) (\w+)(?:\((max|\d+)\))?", re.I)
LITERAL = re.compile(r"(N?)'((?:[^']|'')*)'", re.S)
TABLE_REF = re.compile(r"\b(from|join|update|into)\s+(\w+)(?:\s+(?:as\s+)?(\w+))?", re.I)
NOT_ALIAS = set("""where on set inner left right outer cross join group order values select with union
having as and or output""".split())
COLUMN_REF = re.compile(r"\b(?:(\w+)\.)?(f\w+)\b")
NUMBER_TYPES = r"(?:int|integer|bigint|smallint|tinyint|float|real|decimal|numeric|money)"
CAST = re.compile(r"\b(?:cast\s*\(\s*(?:(\w+)\.)?(f\w+)\s+as\s+" + NUMBER_TYPES +
                  r"\b|convert\s*\(\s*" + NUMBER_TYPES + r"\s*,\s*(?:(\w+)\.)?(f\w+)\s*\))", re.I)
OPS = r"(?:=|<>|!=|<=|>=|<|>|\+|-|\*|/)"
NUMBER = r"(?:-?\d+(?:\.\d+)?)"
COLUMN_THEN_NUMBER = re.compile(r"(?:(\w+)\.)?\b(f\w+)\s*" + OPS + r"\s*(" + NUMBER + r"|\?)(?![\w.])")
NUMBER_THEN_COLUMN = re.compile(r"(?<![\w.@])(" + NUMBER + r"|\?)\s*" + OPS + r"\s*(?:(\w+)\.)?(f\w+)\b")
COLUMN_TAKES_PARAM = re.compile(r"(?:(\w+)\.)?\b(f\w+)\s*(?:=|<>|like|<=|>=|<|>)\s*\?", re.I)
INSERT = re.compile(r"\binsert\s+into\s+(\w+)\s*\(([^)]*)\)\s*values\s*\(([^)]*)\)", re.I)
# The dialect's number rule (wholeNumber / decimalNumber): a guarded cast, read as a number.
NUMBER_RULE = re.compile(r"\(case when (?:(?!\bend\)).)*?collate Latin1_General_BIN2(?:(?!\bend\)).)*?"
                         r" then cast\(ltrim\(rtrim\([^()]*\)\) as (?:int|float)\) else 0 end\)", re.S)
DATE_TEXT = re.compile(r"^\d{4}-\d{2}-\d{2}( \d{1,2}:\d{2}.*)?$")
TRUNCATE = re.compile(r"\btruncate\s+table\b", re.I)


def read_schema(text):
    """{table: {column: (kind, length)}}; kind text, datetime, int; length None for max or non-text."""
    tables = {}
    for m in TABLE.finditer(text):
        cols = tables.setdefault(m.group(1).lower(), {})
        for line in m.group(3).split(",\n"):
            c = COLUMN.match(line)
            if not c:
                continue
            if c.group(1):
                cols[c.group(1).lower()] = ("text", None if c.group(3).lower() == "max" else int(c.group(3)))
            else:
                t = c.group(5).lower()
                cols[c.group(4).lower()] = ("datetime" if t.startswith("date") else "int" if t == "int" else t, None)
    for m in ADD_COLUMN.finditer(text):
        cols = tables.setdefault(m.group(1).lower(), {})
        t = m.group(3).lower()
        if t.endswith("char"):
            cols.setdefault(m.group(2).lower(), ("text", None if (m.group(4) or "max") == "max" else int(m.group(4))))
        else:
            cols.setdefault(m.group(2).lower(), ("datetime" if t.startswith("date") else "int", None))
    return tables


def blank_literals(sql):
    return LITERAL.sub(lambda m: m.group(1) + "'" + " " * len(m.group(2)) + "'", sql)


def balanced(text, open_at):
    """The text inside the parenthesis that opens at open_at."""
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return text[open_at + 1:i]
    return text[open_at + 1:]


class Statement:
    def __init__(self, sql, schema):
        self.raw = sql
        self.schema = schema
        self.text = blank_literals(sql)
        self.aliases = {}
        self.tables = []
        for m in TABLE_REF.finditer(self.text):
            table = m.group(2).lower()
            if table not in schema:
                continue
            self.tables.append(table)
            self.aliases[table] = table
            alias = (m.group(3) or "").lower()
            if alias and alias not in NOT_ALIAS:
                self.aliases[alias] = table

    def column(self, alias, name):
        """(kind, length) of the column, or None when it is not known for sure."""
        name = name.lower()
        if alias:
            table = self.aliases.get(alias.lower())
            return self.schema.get(table, {}).get(name) if table else None
        found = {self.schema[t][name] for t in self.tables if name in self.schema[t]}
        if len(found) == 1:
            return found.pop()
        kinds = {k for k, _ in found}
        return (kinds.pop(), None) if len(kinds) == 1 else None

    def is_text(self, alias, name):
        c = self.column(alias, name)
        return c is not None and c[0] == "text"

    def placeholder_index(self, pos):
        return self.text.count("?", 0, pos)


def without_assignments(text):
    """An update's text with the left sides of its SET list taken out (assigning a number to a text
    column is no comparison)."""
    m = re.search(r"\bupdate\s+\w+\s+set\b", text, re.I)
    if not m:
        return text
    end = re.search(r"\b(where|output|from)\b", text[m.end():], re.I)
    stop = m.end() + (end.start() if end else len(text) - m.end())
    region = re.sub(r"(^|,)\s*(?:\w+\.)?f\w+\s*=(?!=)", lambda a: a.group(1) + " " * (len(a.group(0)) - len(a.group(1))),
                    text[m.end():stop])
    return text[:m.end()] + region + text[stop:]


def guarded_cast(raw, name):
    """A cast the statement itself guards: the column is tested for digits only."""
    return re.search(r"\b%s\s+not\s+like\s+'%%\[\^0-9\]%%'" % re.escape(name), raw, re.I) is not None


def statement_faults(sql, params, types, schema):
    faults = []
    s = Statement(sql, schema)
    # Numbers read through the dialect's rule count as numbers: replaced by 0, positions of '?' kept.
    text = NUMBER_RULE.sub(lambda m: "0" + " " * (len(m.group(0)) - 1 - m.group(0).count("?")) +
                           "?" * m.group(0).count("?"), s.text)
    if TRUNCATE.search(text):
        faults.append("truncate table needs ALTER on the table (use delete)")
    for m in re.finditer(r"\b(sum|avg)\s*\(", text, re.I):
        arg = balanced(text, m.end() - 1)
        arg = re.sub(r"\bwhen\b.*?\bthen\b", " ", arg, flags=re.I | re.S)
        for c in COLUMN_REF.finditer(arg):
            if s.is_text(c.group(1), c.group(2)):
                faults.append("%s over the text column %s (use the dialect's number rule)" % (m.group(1).upper(), c.group(2)))
    for m in CAST.finditer(text):
        alias, name = (m.group(1), m.group(2)) if m.group(2) else (m.group(3), m.group(4))
        if s.is_text(alias, name) and not guarded_cast(sql, name):
            faults.append("unguarded cast of the text column %s to a number (use the dialect's number rule)" % name)

    compared = without_assignments(text)

    def number_side(token, pos):
        if token != "?":
            return True
        i = s.placeholder_index(pos)
        return i < len(types) and types[i] in ("int", "float", "bool")

    for m in COLUMN_THEN_NUMBER.finditer(compared):
        if s.is_text(m.group(1), m.group(2)) and number_side(m.group(3), m.start(3)):
            faults.append("the text column %s compared with or computed against a number" % m.group(2))
    for m in NUMBER_THEN_COLUMN.finditer(compared):
        if s.is_text(m.group(2), m.group(3)) and number_side(m.group(1), m.start(1)):
            faults.append("the text column %s compared with or computed against a number" % m.group(3))

    targets = param_targets(sql, schema, s)
    for index, column, name in targets:
        if column is None or index >= len(params):
            continue
        value = params[index]
        kind, length = column
        if kind == "text" and length is not None and isinstance(value, str) and len(value) > length:
            faults.append("a bound text of %d characters for %s, which holds %d" % (len(value), name, length))
    faults += date_text_faults(sql, params, types, schema, targets)
    return sorted(set(faults))


def param_targets(sql, schema, s=None):
    """(placeholder index, (kind, length) or None, column name) of each bound value a statement puts
    into a column or compares with one."""
    s = s or Statement(sql, schema)
    text = s.text
    targets = []
    for m in COLUMN_TAKES_PARAM.finditer(text):
        targets.append((s.placeholder_index(m.end() - 1), s.column(m.group(1), m.group(2)), m.group(2)))
    for m in INSERT.finditer(text):
        table = m.group(1).lower()
        cols = [c.strip().lower() for c in m.group(2).split(",")]
        vals = [v.strip() for v in m.group(3).split(",")]
        first = s.placeholder_index(m.start(3))
        k = 0
        for col, val in zip(cols, vals):
            if val == "?":
                targets.append((first + k, schema.get(table, {}).get(col), col))
                k += 1
            else:
                k += val.count("?")
    return targets


def date_text_faults(sql, params, types, schema, targets=None):
    """Dates and date-times bound as text. A date-looking text that goes into (or is compared with)
    a text column is a text (a message reading '2026-12-05'), not a date."""
    if targets is None:
        targets = param_targets(sql, schema)
    text_columns = {i for i, column, _ in targets if column is not None and column[0] == "text"}
    faults = []
    for i, value in enumerate(params):
        typ = types[i] if i < len(types) else None
        if typ in (None, "text") and isinstance(value, str) and DATE_TEXT.match(value) and i not in text_columns:
            faults.append("date or date-time bound as text '%s' (bind a QDate/QDateTime)" % value)
    return faults


def check(records, schema):
    faults = {}
    for r in records:
        for f in statement_faults(r["server"], r.get("params", []), r.get("types", []), schema):
            faults.setdefault(f, set()).add(r.get("site", "?"))
    return faults


SELF_TEST_SCHEMA = """if object_id(N'zy_t') is null
create table zy_t (
  fid int identity(1,1) primary key,
  fcount nvarchar(200) null,
  fname nvarchar(20) null,
  fjscode nvarchar(max) null,
  fdatetime datetime null,
  fn int null default 0
);
go
"""

WHOLE = ("(case when substring(ltrim(rtrim(fcount)), case when left(ltrim(rtrim(fcount)), 1) collate "
         "Latin1_General_BIN2 in ('+', '-') then 2 else 1 end, 4000) collate Latin1_General_BIN2 <> '' and "
         "substring(ltrim(rtrim(fcount)), 1, 4000) collate Latin1_General_BIN2 not like '%[^0-9]%' "
         "then cast(ltrim(rtrim(fcount)) as int) else 0 end)")

SELF_TEST = [
    ("select sum(fcount) from zy_t", [], [], "SUM over the text column fcount"),
    ("select fspname, avg(a.fcount) from zy_t a", [], [], "AVG over the text column fcount"),
    ("select sum(cast(a.fcount as float) * 2) from zy_t a", [], [], "unguarded cast of the text column fcount"),
    ("select convert(int, fcount) from zy_t", [], [], "unguarded cast"),
    ("select fid from zy_t where fcount > 3", [], [], "compared with or computed against a number"),
    ("select fid from zy_t where 0 = fcount", [], [], "compared with or computed against a number"),
    ("select fid from zy_t where fcount = ?", [2], ["int"], "compared with or computed against a number"),
    ("select fcount + 1 from zy_t", [], [], "computed against a number"),
    ("insert into zy_t (fname, fdatetime) values (?, ?)", ["x" * 21, "2026-12-15T08:00:00"], ["text", "datetime"],
     "a bound text of 21 characters for fname"),
    ("select fid from zy_t where fname like ?", ["x" * 30], ["text"], "a bound text of 30 characters"),
    ("select fid from zy_t where fdatetime >= ?", ["2026-12-05"], ["text"], "date or date-time bound as text"),
    ("update zy_t set fn = 1 where fdatetime < ?", ["2026-12-05 08:00:00"], ["text"], "bound as text"),
    # The shift swap's day as it was bound: a date-only text into a datetime column.
    ("insert into zy_t (fdatetime, fname) select ?, ? where not exists (select fid from zy_t where fdatetime = ?)",
     ["2026-12-05", "x", "2026-12-05"], ["text", "text", "text"], "date or date-time bound as text '2026-12-05'"),
    ("truncate table zy_t", [], [], "truncate table"),
    # Good forms.
    ("select sum(%s) from zy_t" % WHOLE, [], [], None),
    ("select sum(fn), sum(case when fcount = N'是' then 1 else 0 end) from zy_t where fid > 3", [], [], None),
    ("update zy_t set fcount = 0, fname = ? where fid = ?", ["abc", 3], ["text", "int"], None),
    ("insert into zy_t (fjscode, fname, fdatetime) values (?, ?, ?)", ["x" * 9000, "ab", "2026-12-05T00:00:00"],
     ["text", "text", "date"], None),
    ("update zy_t set fcount = cast(cast(fcount as bigint) + 1 as varchar(20)) where fcount not like '%[^0-9]%'",
     [], [], None),
    ("select fid from zy_t where fcount = ? and fname = N'3'", ["3"], ["text"], None),
    ("delete from zy_t", [], [], None),
    ("insert into zy_t (fname, fdatetime) values (?, ?)", ["2026-12-05", "2026-12-05T08:00:00"], ["text", "datetime"],
     None),
    ("insert into zy_t (fname, fdatetime) values (?, ?)", ["x", "2026-12-05"], ["text", "text"], "bound as text"),
]


def self_test():
    schema = read_schema(SELF_TEST_SCHEMA)
    failures = 0
    for sql, params, types, expected in SELF_TEST:
        faults = statement_faults(sql, params, types, schema)
        ok = (not faults) if expected is None else any(expected in f for f in faults)
        if not ok:
            failures += 1
            print("SELF-TEST FAILED: %s\n  expected %s, found %s" % (sql, expected or "no fault", faults or "none"))
    print("type self-test: %d cases, %d failed" % (len(SELF_TEST), failures))
    return 1 if failures else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--statements")
    ap.add_argument("--script")
    ap.add_argument("--self-test", action="store_true")
    a = ap.parse_args()
    if a.self_test:
        return self_test()
    if not a.statements or not a.script:
        ap.error("--statements and --script are needed")
    schema = read_schema(open(a.script, encoding="utf-8").read())
    if not schema:
        print("no tables in %s" % a.script)
        return 1
    records = [json.loads(l) for l in open(a.statements, encoding="utf-8") if l.strip()]
    faults = check(records, schema)
    for f in sorted(faults):
        print("%s\n  at %s" % (f, ", ".join(sorted(faults[f]))))
    print("type check: %d statement records, %d faults" % (len(records), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
