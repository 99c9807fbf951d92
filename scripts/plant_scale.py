# SPDX-License-Identifier: Apache-2.0
"""The plant at scale (scripts/plant-scale.sh N): N PCs' history in the metric names that
ver2-monitor and the node exporter write, backfilled into a scratch Prometheus with
`promtool tsdb create-blocks-from openmetrics`; every dashboard query and alert expression
is run through the HTTP API, its result checked against what was generated, and timed.

Two sites, north (even i) and south (odd i), name their PCs alike: PC i is pc<i // 2> at its
site, so every name is at both sites, in different classes. The PCs fall into fixed classes by
their number i (so any N of 12 or more has each class):
  i % 100 == 1   an item in failure (fans or harddisk)
  i % 50 == 7    the temperature in warning
  i % 100 == 11  UPS on battery at 35 % (the UPS item in warning)
  i % 200 == 3   silent: ver2.prom not renewed for the last 30 minutes (its last content
                 says the fans failed: it must not count as a failure)
  i % 1000 == 5  retired: taken out of the scrape configuration 30 minutes ago (its last
                 content is a failure too: it must appear nowhere)
  i % 200 == 13  never heard from: a scrape target that was off all the time (`up` 0, no
                 other series): silent
  i % 4 == 0     no UPS (the item has no source: grey)
  the rest       healthy; every tenth PC has one information message.

History: the last `--minutes` (60) at a 30 s scrape interval, raw series and the series the
recording rules of ver2-alerts.yml would have recorded (the rules' windows read them). The
queries run at the end of that history (the API's `time` parameter), so nothing depends on
how long the backfill took.
"""
import argparse
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ITEMS = ["fans", "voltage", "cmos_battery", "harddisk", "temperature", "ups"]
SYMBOLS = ["warning", "error", "information", "maintenance"]
STEP = 30
FILE = "/var/lib/prometheus/node-exporter/ver2.prom"


class PC:
    def __init__(self, i, end):
        self.i = i
        self.name = "pc%05d" % (i // 2)
        self.site = "north" if i % 2 == 0 else "south"
        self.ups = i % 4 != 0
        self.status = {item: 1 for item in ITEMS if item != "ups" or self.ups}
        self.charge = 1.0 if self.ups else None
        self.messages = dict.fromkeys(SYMBOLS, 0)
        self.kind = "healthy"
        self.stops = None  # retired: no series after this time
        self.frozen = None  # silent: ver2.prom's time stays here
        self.never = False  # never heard from: only `up`, 0
        if i % 100 == 1:
            self.kind = "failure"
            self.status["fans" if i % 200 == 1 else "harddisk"] = 3
            self.messages["error"] = 1
        elif i % 50 == 7:
            self.kind = "warning"
            self.status["temperature"] = 2
            self.messages["warning"] = 1
        elif i % 100 == 11:
            self.kind = "lowups"
            self.status["ups"] = 2
            self.charge = 0.35
            self.messages["warning"] = 1
        elif i % 200 == 3:
            self.kind = "silent"
            self.frozen = end - 30 * 60
            self.status["fans"] = 3
            self.messages["error"] = 1
        elif i % 1000 == 5:
            self.kind = "retired"
            self.stops = end - 30 * 60
            self.status["fans"] = 3
            self.messages["error"] = 1
        elif i % 200 == 13:
            self.kind = "never"
            self.never = True
        elif i % 10 == 9:
            self.messages["information"] = 1

    def labels(self, **extra):
        pairs = [("instance", self.name), ("job", "node"), ("site", self.site)] + sorted(extra.items())
        return "{" + ",".join('%s="%s"' % kv for kv in pairs) + "}"

    def mtime(self, t):
        return min(t, self.frozen) if self.frozen is not None else t

    def key(self):
        return self.site + "/" + self.name

    def silent(self, t):
        return self.never or t - self.mtime(t) > 20 * 60

    def state(self, item, t):
        """As ver2:item_state records it: None for an item without a source."""
        if self.never:
            return 0 if item in ITEMS else None
        if item not in self.status:
            return None
        return 0 if self.silent(t) else self.status[item]

    def rank(self, t):
        return 2.5 if self.silent(t) else max([1] + [s for s in self.status.values() if s >= 2])

    def problems(self, t):
        """(item, state label, rank) as ver2:problem records them."""
        if self.silent(t):
            return [("monitor", "silent", 2.5)]
        return [(item, {3: "failure", 2: "warning"}[s], s)
                for item in self.status for s in [self.state(item, t)] if s >= 2]

    def top_symbol(self, t):
        if self.silent(t):
            return None
        for code, symbol in ((4, "error"), (3, "warning"), (2, "maintenance"), (1, "information")):
            if self.messages[symbol] > 0:
                return code
        return 0


def number(v):
    return repr(float(v)) if isinstance(v, float) and v != int(v) else str(int(v))


def generate(path, pcs, start, end):
    """Writes the OpenMetrics file: metric families one after the other, each series in time
    order."""
    times = list(range(start, end + 1, STEP))
    families = {}

    def add(name, labels, values):  # values: list of (t, v), v None = no sample
        families.setdefault(name, []).append((labels, values))

    for pc in pcs:
        alive = [t for t in times if pc.stops is None or t < pc.stops]
        const = lambda v: [(t, v) for t in alive]
        if pc.never:
            # Only `up`, and what the rules record from it: silent, its six items grey.
            add("up", pc.labels(), const(0))
            add("ver2:monitor_silent", pc.labels(), const(1))
            add("ver2:silent_without_file", pc.labels(), const(1))
            for item in ITEMS:
                add("ver2:item_state", pc.labels(item=item), const(0))
            add("ver2:pc_rank", pc.labels(), const(2.5))
            add("ver2:problem", pc.labels(item="monitor", state="silent"), const(2.5))
            add("ver2:problem_since_timestamp_seconds", pc.labels(item="monitor", state="silent"),
                const(start))
            continue
        add("up", pc.labels(), const(1))
        add("node_textfile_mtime_seconds", pc.labels(file=FILE), [(t, pc.mtime(t)) for t in alive])
        add("node_textfile_scrape_error", pc.labels(), const(0))
        for item, s in pc.status.items():
            add("ver2_item_status", pc.labels(item=item), const(s))
        if pc.charge is not None:
            add("ver2_ups_charge_ratio", pc.labels(), const(pc.charge))
        for symbol in SYMBOLS:
            add("ver2_messages", pc.labels(symbol=symbol), const(pc.messages[symbol]))
        add("ver2_last_pass_timestamp_seconds", pc.labels(), [(t, pc.mtime(t)) for t in alive])
        add("ver2_build_info", pc.labels(version="2.0.0"), const(1))
        # What the recording rules record.
        add("ver2:renewal_timestamp_seconds", pc.labels(), [(t, pc.mtime(t)) for t in alive])
        add("ver2:monitor_age_seconds", pc.labels(), [(t, t - pc.mtime(t)) for t in alive])
        add("ver2:monitor_silent", pc.labels(), [(t, int(pc.silent(t))) for t in alive])
        for item in pc.status:
            add("ver2:item_state", pc.labels(item=item), [(t, pc.state(item, t)) for t in alive])
            add("ver2:item_problem", pc.labels(item=item),
                [(t, pc.state(item, t)) for t in alive if pc.state(item, t) >= 2])
        add("ver2:pc_messages", pc.labels(),
            [(t, sum(pc.messages.values())) for t in alive if not pc.silent(t)])
        add("ver2:pc_rank", pc.labels(), [(t, pc.rank(t)) for t in alive])
        problems = {}
        for t in alive:
            for item, state, rank in pc.problems(t):
                problems.setdefault((item, state), []).append((t, rank))
        for (item, state), values in problems.items():
            add("ver2:problem", pc.labels(item=item, state=state), values)
            first = values[0][0]
            add("ver2:problem_since_timestamp_seconds", pc.labels(item=item, state=state),
                [(t, first) for t, _ in values])
        add("ver2:top_message_symbol", pc.labels(),
            [(t, pc.top_symbol(t)) for t in alive if pc.top_symbol(t) is not None])
    for site in ("north", "south"):
        for symbol in SYMBOLS:
            add("ver2:messages:sum", '{site="%s",symbol="%s"}' % (site, symbol),
                [(t, sum(pc.messages[symbol] for pc in pcs if pc.site == site and
                         (pc.stops is None or t < pc.stops) and not pc.silent(t)))
                 for t in times])
    lines = 0
    with open(path, "w") as out:
        for name, series in families.items():
            out.write("# TYPE %s gauge\n" % name)
            for labels, values in series:
                prefix = name + labels + " "
                out.write("".join("%s%s %d\n" % (prefix, number(v), t) for t, v in values))
                lines += len(values)
        out.write("# EOF\n")
    return lines


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def api(port, path, params):
    url = "http://127.0.0.1:%d/api/v1/%s?%s" % (port, path, urllib.parse.urlencode(params))
    t0 = time.perf_counter()
    try:
        with urllib.request.urlopen(url, timeout=300) as r:
            body = r.read()
    except urllib.error.HTTPError as e:
        raise RuntimeError("%s: %s" % (params.get("query"), e.read().decode())) from None
    elapsed = time.perf_counter() - t0
    reply = json.loads(body)
    if reply.get("status") != "success":
        raise RuntimeError("%s: %s" % (params.get("query"), reply))
    return reply["data"]["result"], elapsed, len(body)


def dashboard_queries(port, end):
    """(title, expr, instant) of every panel target and query variable, the variables at their
    "All" values: a custom one where the variable has it, else (as Grafana does) every value
    the variable's query finds, which for `shown` are the 100 PCs the grid and history show."""
    d = json.load(open(os.path.join(ROOT, "monitor/grafana/ver2-plant.json")))
    values = {}
    subst = lambda e: re.sub(r"\$(\w+)", lambda m: values.get(m.group(1), m.group(0)), e)
    out = []
    for v in d["templating"]["list"]:
        if "allValue" in v:
            values[v["name"]] = v["allValue"]
        if v["type"] != "query":
            continue
        q = v["query"]["query"]
        m = re.fullmatch(r"label_values\((.*),\s*(\w+)\)", q, re.S)
        if m:
            expr = "group by(%s) (%s)" % (m.group(2), subst(m.group(1)))
        else:
            expr = subst(re.fullmatch(r"query_result\((.*)\)", q, re.S).group(1))
        out.append(("variable " + v["name"], expr, True))
        if "allValue" not in v:
            found, _, _ = api(port, "query", {"query": expr, "time": end})
            names = sorted({r["metric"].get("instance", "") for r in found})
            values[v["name"]] = "|".join(re.escape(n) for n in names)
    for p in d["panels"]:
        for t in p.get("targets", []):
            out.append((p["title"] + " " + t["refId"], subst(t["expr"]), t.get("instant", False)))
    return out


def rule_expressions(port):
    """(kind name, expr) of every recording and alerting rule, as Prometheus loaded them."""
    with urllib.request.urlopen("http://127.0.0.1:%d/api/v1/rules" % port, timeout=60) as r:
        groups = json.loads(r.read())["data"]["groups"]
    return [(("alert " if rule["type"] == "alerting" else "record ") + rule["name"], rule["query"])
            for g in groups for rule in g["rules"]]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("pcs", type=int)
    ap.add_argument("--minutes", type=int, default=60)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--keep", action="store_true", help="keep the scratch directory")
    ap.add_argument("--central", action="store_true",
                    help="also load the history into VictoriaMetrics and run the dashboard there")
    args = ap.parse_args()
    if args.pcs < 12:
        sys.exit("plant-scale: N must be 12 or more (every class of PC present)")
    scratch = tempfile.mkdtemp(prefix="ver2-plant-scale.")
    prometheus = central = None
    failures = []
    try:
        end = int(time.time()) // STEP * STEP
        start = end - args.minutes * 60
        pcs = [PC(i, end) for i in range(args.pcs)]
        t0 = time.perf_counter()
        om = os.path.join(scratch, "history.om")
        samples = generate(om, pcs, start, end)
        t1 = time.perf_counter()
        print("generated %d samples of %d PCs (%d minutes) in %.1f s, %.0f MB"
              % (samples, args.pcs, args.minutes, t1 - t0, os.path.getsize(om) / 1e6))
        data = os.path.join(scratch, "data")
        subprocess.run(["promtool", "tsdb", "create-blocks-from", "openmetrics", om, data],
                       check=True, stdout=subprocess.DEVNULL)
        if not args.central:
            os.remove(om)
        t2 = time.perf_counter()
        print("backfilled in %.1f s" % (t2 - t1))
        port = free_port()
        config = os.path.join(scratch, "prometheus.yml")
        with open(config, "w") as f:
            # The rules are loaded for their expressions; an hour between evaluations keeps
            # them from running alongside the measurements (nothing is scraped either).
            f.write("global:\n  scrape_interval: 30s\n  evaluation_interval: 1h\nrule_files:\n  - %s\n"
                    % os.path.join(ROOT, "monitor/prometheus/ver2-alerts.yml"))
        prometheus = subprocess.Popen(
            ["prometheus", "--config.file=" + config, "--storage.tsdb.path=" + data,
             "--web.listen-address=127.0.0.1:%d" % port, "--log.level=warn",
             "--storage.tsdb.retention.time=3650d", "--query.max-samples=200000000"],
            stdout=open(os.path.join(scratch, "prometheus.log"), "w"), stderr=subprocess.STDOUT)
        for _ in range(600):
            try:
                with urllib.request.urlopen("http://127.0.0.1:%d/-/ready" % port, timeout=2) as r:
                    if r.status == 200:
                        break
            except OSError:
                pass
            if prometheus.poll() is not None:
                sys.exit("plant-scale: prometheus did not start:\n" + open(os.path.join(scratch, "prometheus.log")).read())
            time.sleep(0.1)
        print("prometheus ready in %.1f s" % (time.perf_counter() - t2))

        alive = [pc for pc in pcs if pc.stops is None]
        expected_problems = sorted((pc.key(), item, state) for pc in alive for item, state, _ in pc.problems(end))
        kinds = lambda *k: sorted(pc.key() for pc in alive if pc.kind in k)
        count = lambda *k: len(kinds(*k))
        quiet = count("silent", "never")
        key = lambda r: "%s/%s" % (r["metric"].get("site"), r["metric"].get("instance"))
        # What each query must return at the end of the history: a count, or a set of PCs.
        expect = {
            "PCs in failure A": [count("failure")],
            "PCs in warning A": [count("warning", "lowups")],
            "Silent PCs A": [quiet],
            "PCs reporting A": [len(alive) - quiet],
            "variable instance": len(alive),
            "variable shown": min(100, len(alive)),
            "State of the selected PCs A": ("pcs", min(100, len(alive))),
            "Status history A": ("pcs", min(100, len(alive))),
            "Problems A": expected_problems,
            "Problems B": expected_problems,
            "Problems C": expected_problems,
            "Silent monitors A": kinds("silent", "never"),
            "Lowest UPS charges A": min(20, sum(1 for pc in alive if pc.charge is not None and pc.kind not in ("silent", "never"))),
            "Most messages A": min(20, len(alive) - quiet),
            "alert Ver2ItemFailure": kinds("failure"),
            "alert Ver2ItemWarning": kinds("warning"),
            "alert Ver2UpsOnBattery": [],
            "alert Ver2UpsChargeLow": kinds("lowups"),
            "alert Ver2MonitorSilent": kinds("silent", "never"),
            "record ver2:item_state": sum(len(ITEMS) if pc.never else len(pc.status) for pc in alive),
            "record ver2:item_problem": sum(1 for pc in alive for item in pc.status if pc.state(item, end) >= 2),
            "record ver2:pc_messages": len(alive) - quiet,
            "record ver2:silent_without_file": kinds("never"),
            "record ver2:item_failure_share": count("failure"),
            "record ver2:problem": expected_problems,
            "record ver2:problem_since_timestamp_seconds": expected_problems,
            "record ver2:monitor_silent": len(alive),
            "record ver2:renewal_timestamp_seconds": len(alive) - count("never"),
            "record ver2:monitor_age_seconds": len(alive) - count("never"),
            "record ver2:pc_rank": len(alive),
            "record ver2:top_message_symbol": len(alive) - quiet,
            "record ver2:messages:sum": 2 * len(SYMBOLS),
            "Messages by symbol A": len(SYMBOLS),
            "variable site": 2,
        }

        def check(name, result):
            want = expect.get(name)
            if want is None:
                return "-"
            if isinstance(want, tuple):  # the number of PCs
                want = want[1]
                got = len({(r["metric"].get("site"), r["metric"].get("instance")) for r in result})
            elif isinstance(want, int):
                got = len(result)
            elif want and isinstance(want[0], tuple):
                got = sorted((key(r), r["metric"].get("item"), r["metric"].get("state")) for r in result)
            elif want and isinstance(want[0], int):
                got = [int(float(r["value"][1])) for r in result]
            else:
                got = sorted(key(r) for r in result)
            if got != want:
                shown = lambda v: v if not isinstance(v, list) or len(v) < 8 else "%d entries, first %s" % (len(v), v[:3])
                failures.append("%s: got %s, expected %s" % (name, shown(got), shown(want)))
                return "WRONG"
            return "ok"

        def measure(server, port, rules):
            print("\n%-45s %8s %8s %9s %9s  %s" % ("%s, %d PCs" % (server, args.pcs), "series", "samples", "median s", "max s", "check"))
            queries = dashboard_queries(port, end) + \
                      ([(n, e, True) for n, e in rule_expressions(port)] if rules else [])
            rules_total = 0.0
            for title, expr, instant in queries:
                times, series, points = [], 0, 0
                rule = title.startswith(("record ", "alert "))
                for _ in range(args.repeat):
                    if rule:
                        # A rule's cost without the JSON of its result (Prometheus evaluates it
                        # in place); the result itself is fetched once for the check.
                        _, elapsed, _ = api(port, "query", {"query": "count(%s)" % expr, "time": end})
                        result, _, _ = api(port, "query", {"query": expr, "time": end})
                        series, points = len(result), len(result)
                    elif instant:
                        result, elapsed, size = api(port, "query", {"query": expr, "time": end})
                        series, points = len(result), len(result)
                    else:
                        # The dashboard's range over the generated history, at the step Grafana
                        # takes for a 1 000-pixel-wide panel.
                        step = max(STEP, args.minutes * 60 // 1000)
                        result, elapsed, size = api(port, "query_range", {"query": expr, "start": start, "end": end, "step": step})
                        series, points = len(result), sum(len(r["values"]) for r in result)
                    times.append(elapsed)
                verdict = check(title, result)
                if series > 10000 and not rule:
                    failures.append(server + ": " + "%s: %d series, more than 10 000" % (title, series))
                    verdict = "TOO MANY"
                print("%-45s %8d %8d %9.3f %9.3f  %s" % (title[:45], series, points, statistics.median(times), max(times), verdict))
                if rule:
                    rules_total += statistics.median(times)
            if rules:
                print("\none evaluation of every rule (sum of the medians above): %.2f s" % rules_total)

        measure("prometheus", port, True)
        with open("/proc/%d/status" % prometheus.pid) as f:
            rss = next(l for l in f if l.startswith("VmRSS")).split()[1]
        du = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(data) for f in fs)
        print("prometheus resident memory after the queries: %.0f MB; blocks on disk: %.1f MB"
              % (int(rss) / 1024, du / 1e6))
        if args.central:
            # The central store: the same history (its sites' recorded series included)
            # imported into VictoriaMetrics, the dashboard's queries run against it.
            vport = free_port()
            vdata = os.path.join(scratch, "vm")
            central = subprocess.Popen(
                ["victoria-metrics", "-httpListenAddr=127.0.0.1:%d" % vport,
                 "-storageDataPath=" + vdata, "-retentionPeriod=100y",
                 "-search.latencyOffset=0s", "-search.disableCache", "-loggerLevel=ERROR",
                 "-search.maxUniqueTimeseries=1000000"],
                stdout=open(os.path.join(scratch, "vm.log"), "w"), stderr=subprocess.STDOUT)
            for _ in range(600):
                try:
                    with urllib.request.urlopen("http://127.0.0.1:%d/health" % vport, timeout=2):
                        break
                except OSError:
                    time.sleep(0.1)
            t3 = time.perf_counter()
            # The text format's timestamps are milliseconds, OpenMetrics' seconds.
            with open(om) as f:
                while True:
                    lines = f.readlines(64 << 20)
                    if not lines:
                        break
                    body = "".join(l[:-1] + "000\n" for l in lines if not l.startswith("#")).encode()
                    urllib.request.urlopen(urllib.request.Request(
                        "http://127.0.0.1:%d/api/v1/import/prometheus" % vport, data=body), timeout=600).read()
            urllib.request.urlopen("http://127.0.0.1:%d/internal/force_flush" % vport, timeout=600).read()
            print("\nimported into victoria-metrics in %.1f s" % (time.perf_counter() - t3))
            measure("victoria-metrics", vport, False)
            with open("/proc/%d/status" % central.pid) as f:
                rss = next(l for l in f if l.startswith("VmRSS")).split()[1]
            du = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(vdata) for f in fs)
            print("victoria-metrics resident memory after the queries: %.0f MB; data on disk: %.1f MB"
                  % (int(rss) / 1024, du / 1e6))
    finally:
        for server in (prometheus, central):
            if server is not None:
                server.send_signal(signal.SIGTERM)
                try:
                    server.wait(30)
                except subprocess.TimeoutExpired:
                    server.kill()
        if args.keep:
            print("scratch directory kept: " + scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print("plant-scale: %d checks failed:\n  %s" % (len(failures), "\n  ".join(failures)))
        sys.exit(1)
    print("plant-scale: every count as generated")


if __name__ == "__main__":
    main()
