#!/usr/bin/env python3
"""The equipment library's day, run by addin-host against the simulator.

tools/scenarios/equipment-day.txt runs against a printer of its own, then
tools/scenarios/equipment-day-refusals.txt against another. Each run must
end with every call as the scenario expects it. Then the last report on each
printer's tape (the Z report of the day, the X report of the refusals) must
total, by tax group and by payment type, exactly what the scenario's own
sums give:

  * the tax groups come from the scenario's SetParameter "TaxGroups" (rate=
    group pairs, "-" for Неопределено), the card payment types of the three
    non-cash sums from its SetParameter "NonCashTypes";
  * OpenCheck starts a receipt (a sale or a refund), dropping one still
    open; each PrintFiscalString not expected to fail adds its sum
    (argument 4) to the group of its rate (argument 6); CancelCheck drops
    the receipt; a CloseCheck not expected to fail books it: each
    non-cash sum to its card type, cash as the rest of the total (what is
    handed over beyond that comes back as change).

The tape's report lines read `TAX GROUP g SALES a REFUNDS b`, `PAYMENT CASH
SALES a REFUNDS b` and `PAYMENT CARD n SALES a REFUNDS b`.

usage: equipment_day_test.py ADDIN_HOST SIMULATOR LIBRARY SCENARIO_DIR
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time
from decimal import ROUND_HALF_UP, Decimal

# The methods the sums pass through, by both their names.
NAMES = {
    "SetParameter": "SetParameter", "УстановитьПараметр": "SetParameter",
    "OpenCheck": "OpenCheck", "ОткрытьЧек": "OpenCheck",
    "PrintFiscalString": "PrintFiscalString", "НапечататьФискСтроку": "PrintFiscalString",
    "CloseCheck": "CloseCheck", "ЗакрытьЧек": "CloseCheck",
    "CancelCheck": "CancelCheck", "ОтменитьЧек": "CancelCheck",
}
TRUE = ("true", "Истина")
NO_VAT = ("empty", '""')

# Each run: the scenario, the report whose totals are checked, and what its
# output must also show.
RUNS = [
    ("equipment-day", "Z REPORT", []),
    ("equipment-day-refusals", "X REPORT", [
        'out[0] "Ставка НДС 18 не сопоставлена налоговой группе (параметр TaxGroups): 09FF"',
        'out[0] "Переполнение итога по чеку: 0C0B"',
        'out[0] "Оплата 12.00 меньше суммы чека 12.30: 0AFF"',
        'out[0] "Неверное состояние документа: 000B"',
        "ok   get ReceiptStatus = ui4:2",
    ]),
]


def cents(word):
    if word.startswith("$"):
        raise ValueError("a sum given as a variable (%s): write it out" % word)
    return int((Decimal(word.strip('"')) * 100).quantize(Decimal(1), rounding=ROUND_HALF_UP))


def rate_key(word):
    """A VAT rate as the TaxGroups pairs and the calls write it: None for no VAT."""
    word = word.strip('"').strip()
    if word in NO_VAT or word in ("", "-"):
        return None
    return Decimal(word.replace(",", "."))


def calls(text):
    """(method, arguments, expected result) of each call line of the methods
    in NAMES, in order; the result is None when the line checks none, and
    False when the line expects the call to fail (a leading !)."""
    for line in text.splitlines():
        lexer = shlex.shlex(line, posix=False)
        lexer.whitespace_split = True
        lexer.commenters = ""
        words = []
        for word in lexer:
            if word.startswith("#"):
                break
            words.append(word)
        if not words:
            continue
        failing = words[0].startswith("!")
        if failing:
            words = words[1:]
        result = None
        if "==" in words:
            result = words[words.index("==") + 1]
            words = words[:words.index("==")]
        name = NAMES.get(words[0])
        if name:
            yield name, words[1:], (False if failing else result)


def add(totals, key, refund, amount):
    sales, refunds = totals.get(key, (0, 0))
    totals[key] = (sales, refunds + amount) if refund else (sales + amount, refunds)


def expected_totals(text):
    groups, types = None, None
    totals = {("cash",): (0, 0)}
    receipt = None  # (refund, [(group, cents)]) of the open fiscal receipt
    for name, args, result in calls(text):
        succeeds = result is not False and result not in ("false", "Ложь")
        if name == "SetParameter" and args[0] == '"TaxGroups"':
            pairs = [p.split("=") for p in args[1].strip('"').split(";") if p.strip()]
            groups = {rate_key(r): int(g) for r, g in pairs}
        elif name == "SetParameter" and args[0] == '"NonCashTypes"':
            types = [int(t) for t in args[1].strip('"').split(";") if t.strip()]
        elif name == "OpenCheck" and succeeds:
            receipt = (args[2] in TRUE, []) if args[1] in TRUE else None
        elif name == "PrintFiscalString" and succeeds:
            if groups is None:
                raise ValueError("a fiscal line before SetParameter \"TaxGroups\"")
            receipt[1].append((groups[rate_key(args[6])], cents(args[4])))
        elif name == "CancelCheck":
            receipt = None
        elif name == "CloseCheck" and succeeds and receipt is not None:
            if types is None:
                raise ValueError("a receipt closed before SetParameter \"NonCashTypes\"")
            refund, lines = receipt
            total = sum(c for _, c in lines)
            for group, c in lines:
                add(totals, ("group", group), refund, c)
            non_cash = [cents(a) for a in args[2:5]]
            for kind, c in zip(types, non_cash):
                if c:
                    add(totals, ("card", kind), refund, c)
            add(totals, ("cash",), refund, total - sum(non_cash))
            receipt = None
    return totals


LINE = re.compile(r"^(TAX GROUP (\d+)|PAYMENT CASH|PAYMENT CARD (\d+)) SALES (-?\d+\.\d\d) REFUNDS (-?\d+\.\d\d)$")


def report_totals(tape, title):
    """The totals of the last report on the tape whose first line begins
    with title."""
    lines = tape.splitlines()
    starts = [i for i, l in enumerate(lines) if l.startswith(title)]
    if not starts:
        return None
    totals = {}
    for line in lines[starts[-1] + 1:]:
        if line.startswith("END OF") or line.endswith("CLOSED"):
            break
        m = LINE.match(line)
        if m:
            key = ("group", int(m.group(2))) if m.group(2) else ("card", int(m.group(3))) if m.group(3) else ("cash",)
            totals[key] = (cents(m.group(4)), cents(m.group(5)))
    return totals


def show(totals):
    def key(k):
        return (k[0] != "group", k[0] != "cash", k[1:])
    return "; ".join("%s %s/%s" % (" ".join(map(str, k)), Decimal(s).scaleb(-2), Decimal(r).scaleb(-2))
                     for k, (s, r) in sorted(totals.items(), key=lambda kv: key(kv[0])))


def start_sim(program, work, name):
    tape, out = os.path.join(work, name + ".tape"), os.path.join(work, name + ".out")
    open(tape, "w").close()
    with open(out, "w") as sink:
        proc = subprocess.Popen([program, "--tape", tape], stdout=sink, stderr=subprocess.DEVNULL)
    for _ in range(50):
        with open(out) as f:
            port = f.readline().strip()
        if port:
            return proc, port, tape
        time.sleep(0.1)
    proc.terminate()
    raise RuntimeError("the simulator did not start")


def run(host, sim, lib, scenario_dir, work, name, report, shown):
    path = os.path.join(scenario_dir, name + ".txt")
    with open(path, encoding="utf-8") as f:
        want = expected_totals(f.read())
    proc, port, tape = start_sim(sim, work, name)
    try:
        done = subprocess.run([host, "--lib", lib, "--var", "port=" + port, "run", path],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    finally:
        proc.terminate()
        proc.wait()
    output = done.stdout.decode("utf-8", "replace")
    with open(tape, encoding="cp1251", errors="replace") as f:
        got = report_totals(f.read(), report)
    problems = []
    if done.returncode != 0 or not re.search(r" 0 unexpected$", output, re.M):
        problems.append("the run: exit %d, not every call as expected" % done.returncode)
    problems += ["the output lacks " + s for s in shown if s not in output]
    if got != want:
        problems.append("the %s totals %s, the scenario's sums %s" % (report, show(got or {}), show(want)))
    if not problems:
        print("ok   %s: the %s totals the scenario's sums: %s" % (name, report, show(want)))
        return 0
    for p in problems:
        print("FAIL %s: %s" % (name, p))
    print("".join("  | " + l + "\n" for l in output.splitlines()[-40:]))
    return 1


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip().splitlines()[-1])
        return 2
    host, sim, lib, scenario_dir = argv[1:]
    with tempfile.TemporaryDirectory() as work:
        failures = sum(run(host, sim, lib, scenario_dir, work, *r) for r in RUNS)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
