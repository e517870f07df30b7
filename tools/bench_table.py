#!/usr/bin/env python3
"""Runs the benchmarks and prints one table of our times against the floors.

Every build/bench_* program runs with Google Benchmark's JSON output and
repetitions; every bench/ref_*.py script runs with the Debian python3 (it has
NumPy and Pillow). Cases pair by name:

  ours:<Case>    our code doing the work
  floor:<Case>   the least that the same work can cost (the plain loop, the
                 library alone, the read-back alone, the reference LAPACK)
  ref-<tool>:<Case> <seconds>   a line printed by a ref script: the tool a user
                 would pick instead, timed on the same work

Anything after the first '/' of a benchmark's name (/real_time, arguments) is
not part of the case. The `ours:` entry carries the counter `goal`, the
largest ratio ours/floor that meets the case's target; a case that is not a
time (memory against a file size) carries its own `ratio` and `goal`.

Entries that a program adds to its context (benchmark::AddCustomContext, e.g.
gl_renderer) are listed with the machine.

Times are wall-clock, the fastest of the repetitions (noise on a shared
machine only ever adds time), or with --statistic median their median (steadier
when the machine is busy and a case's times spread widely); a `ratio` counter
is the median of the repetitions. Nothing here fails on speed: the exit status is non-zero only
when a program or script fails or a benchmark reports an error.
"""

import argparse
import datetime
import glob
import json
import os
import platform
import re
import statistics
import subprocess
import sys
import time

ROLES = ("ours", "floor")
REF_LINE = re.compile(r"^ref-([A-Za-z0-9_.+-]+):([A-Za-z0-9_]+)\s+(\S+)\s*$")
UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
# What Google Benchmark itself puts in a program's context; anything else was
# added by the program (benchmark::AddCustomContext) and goes into the
# machine's description, e.g. gl_renderer.
LIBRARY_CONTEXT = {"date", "host_name", "executable", "num_cpus", "mhz_per_cpu",
                   "cpu_scaling_enabled", "caches", "load_avg", "library_build_type",
                   "json_schema_version"}


def split_name(name):
    """('ours', 'Case') for 'ours:Case/real_time'; (None, name) otherwise."""
    base = name.split("/", 1)[0]
    role, sep, case = base.partition(":")
    if sep and role in ROLES and case:
        return role, case
    return None, base


def shown_name(run_name):
    """The name without the suffixes that the library adds for options
    (/real_time, /min_time:0.200, /repeats:10); arguments (/300) stay."""
    parts = run_name.split("/")
    return "/".join([parts[0]] + [p for p in parts[1:] if p != "real_time" and ":" not in p])


class Case:
    def __init__(self, name):
        self.name = name
        self.times = {}        # role -> seconds
        self.refs = {}         # tool -> seconds
        self.goal = None
        self.ratio_counter = None
        self.errors = []

    def ratio(self):
        """(ratio, what it is measured against) or (None, None)."""
        if self.ratio_counter is not None:
            return self.ratio_counter, "counter"
        ours = self.times.get("ours")
        if ours is not None and self.times.get("floor"):
            return ours / self.times["floor"], "floor"
        return None, None

    def met(self):
        ratio, _ = self.ratio()
        if self.errors:
            return "ERROR"
        if ratio is None or self.goal is None:
            return ""
        return "yes" if ratio <= self.goal else "NO"


class Results:
    """Cases in the order they first appear, and the other measurements."""

    def __init__(self, statistic="min"):
        self.statistic = statistic
        self.cases = {}
        self.others = {}       # name -> seconds
        self.context = {}      # custom context of the programs (e.g. gl_renderer)
        self.failures = []

    def case(self, name):
        if name not in self.cases:
            self.cases[name] = Case(name)
        return self.cases[name]

    def add_benchmark_json(self, doc, source):
        for key, value in doc.get("context", {}).items():
            if key not in LIBRARY_CONTEXT:
                self.context[key] = value

        # In registration order: the runs themselves may come interleaved.
        runs = {}
        entries = sorted(doc.get("benchmarks", []),
                         key=lambda e: (e.get("family_index", 0), e.get("per_family_instance_index", 0)))
        for entry in entries:
            runs.setdefault(entry.get("run_name", entry["name"]), []).append(entry)

        for run_name, entries in runs.items():
            role, case_name = split_name(run_name)
            errors = [e.get("error_message", "error") for e in entries if e.get("error_occurred")]
            seconds = repetition_seconds(entries, self.statistic)
            iterations = [e for e in entries if e.get("run_type", "iteration") == "iteration"]
            if role is None:
                if errors:
                    self.failures.append(f"{source}: {run_name}: {errors[0]}")
                elif seconds is not None:
                    self.others[f"{os.path.basename(source)} {shown_name(run_name)}"] = seconds
                continue
            case = self.case(case_name)
            if errors:
                case.errors.append(errors[0])
                self.failures.append(f"{source}: {run_name}: {errors[0]}")
                continue
            if seconds is not None:
                case.times[role] = seconds
            if role == "ours":
                measured = iterations or entries
                goals = [e["goal"] for e in measured if "goal" in e]
                ratios = [e["ratio"] for e in measured if "ratio" in e]
                if goals:
                    case.goal = goals[0]
                if ratios:
                    case.ratio_counter = statistics.median(ratios)

    def add_ref_output(self, text, source):
        for line in text.splitlines():
            match = REF_LINE.match(line)
            if not match:
                continue
            tool, case_name, value = match.groups()
            try:
                seconds = float(value)
            except ValueError:
                self.failures.append(f"{source}: not a time in seconds: {line!r}")
                continue
            refs = self.case(case_name).refs
            refs[tool] = min(seconds, refs.get(tool, seconds))


def entry_seconds(entry):
    return entry["real_time"] * UNIT_SECONDS[entry.get("time_unit", "ns")]


def repetition_seconds(entries, statistic="min"):
    """The fastest repetition (statistic "min") or their median; without the
    repetitions themselves, the aggregate of that name, else the median, else
    the mean."""
    good = [e for e in entries if not e.get("error_occurred") and "real_time" in e]
    iterations = [e for e in good if e.get("run_type", "iteration") == "iteration"]
    if iterations:
        pick = min if statistic == "min" else statistics.median
        return pick([entry_seconds(e) for e in iterations])
    for aggregate in (statistic, "median", "mean"):
        for e in good:
            if e.get("aggregate_name") == aggregate:
                return entry_seconds(e)
    return None


# --- Formatting ---------------------------------------------------------------

def format_seconds(seconds):
    if seconds is None:
        return ""
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if seconds >= scale or unit == "ns":
            return f"{seconds / scale:.3g} {unit}"
    return ""


def format_number(value):
    return "" if value is None else f"{value:.3g}"


def table_lines(results):
    header = ["case", "ours", "floor", "ours/floor", "goal", "met", "reference", "ours/ref"]
    rows = []
    for case in results.cases.values():
        ratio, against = case.ratio()
        ratio_text = format_number(ratio)
        if against == "counter":
            ratio_text += " (counter)"
        ours = case.times.get("ours")
        refs = sorted(case.refs.items())
        ref_text = ", ".join(f"{tool} {format_seconds(s)}" for tool, s in refs)
        ref_ratio = ", ".join(format_number(ours / s) for _, s in refs if ours is not None and s > 0)
        goal = "" if case.goal is None else "≤ " + format_number(case.goal)
        rows.append([case.name, format_seconds(ours), format_seconds(case.times.get("floor")),
                     ratio_text, goal, case.met(), ref_text, ref_ratio])
    return markdown_table(header, rows)


def other_lines(results):
    rows = [[name, format_seconds(s)] for name, s in results.others.items()]
    return markdown_table(["benchmark", "time"], rows) if rows else []


def markdown_table(header, rows):
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    def line(cells):
        return "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    return [line(header), "|" + "|".join("-" * (w + 2) for w in widths) + "|"] + [line(r) for r in rows]


# --- The machine ---------------------------------------------------------------

def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def command_output(args):
    try:
        return subprocess.run(args, capture_output=True, text=True, timeout=30).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        return ""


def cmake_cache(build_dir):
    cache = {}
    for line in read_text(os.path.join(build_dir, "CMakeCache.txt")).splitlines():
        match = re.match(r"^([A-Za-z0-9_]+):[A-Z]+=(.*)$", line)
        if match:
            cache[match.group(1)] = match.group(2)
    return cache


LIBRARY_PACKAGES = ["libpng-dev", "libjpeg62-turbo-dev", "liblapack-dev", "libopenblas-dev",
                    "freeglut3-dev", "libgl1-mesa-dri", "libbenchmark-dev", "python3-numpy",
                    "python3-pil", "ffmpeg"]


def machine_lines(build_dir, results):
    cpuinfo = read_text("/proc/cpuinfo")
    model = re.search(r"^model name\s*:\s*(.*)$", cpuinfo, re.M)
    physical = {(m.group(1), n.group(1)) for m, n in zip(re.finditer(r"^physical id\s*:\s*(\d+)", cpuinfo, re.M),
                                                        re.finditer(r"^core id\s*:\s*(\d+)", cpuinfo, re.M))}
    mem = re.search(r"^MemTotal:\s*(\d+) kB", read_text("/proc/meminfo"), re.M)
    os_name = re.search(r'^PRETTY_NAME="?([^"\n]*)"?', read_text("/etc/os-release"), re.M)
    cache = cmake_cache(build_dir)
    compiler = cache.get("CMAKE_CXX_COMPILER", "c++")
    build_type = cache.get("CMAKE_BUILD_TYPE", "")
    flags = " ".join(x for x in (cache.get("CMAKE_CXX_FLAGS", ""),
                                 cache.get(f"CMAKE_CXX_FLAGS_{build_type.upper()}", "")) if x)

    lines = [
        f"- CPU: {model.group(1).strip() if model else platform.processor() or 'unknown'}, "
        f"{os.cpu_count()} logical CPUs" + (f" ({len(physical)} cores)" if physical else ""),
        f"- Memory: {int(mem.group(1)) / 1024 / 1024:.1f} GiB" if mem else "- Memory: unknown",
        f"- OS: {os_name.group(1) if os_name else platform.system()}, kernel {platform.release()}",
        f"- Compiler: {(command_output([compiler, '--version']).splitlines() or [compiler])[0]}",
        f"- Build: {build_type or 'no build type'}, flags {flags or 'none'} plus the project's own options",
    ]
    if "load_average" in results.context:
        lines.append(f"- Load average when the run started: {results.context['load_average']}")
    vendor = cache.get("FIELD_VIEWER_LAPACK_VENDOR")
    if vendor:
        lines.append(f"- LAPACK linked: {vendor}")
    for key, value in sorted(results.context.items()):
        if key == "gl_renderer":
            lines.append(f"- OpenGL renderer (under Xvfb): {value}")
        elif key != "load_average":
            lines.append(f"- {key}: {value}")
    versions = command_output(["dpkg-query", "-W", "-f", "${Package} ${Version}\\n"] + LIBRARY_PACKAGES)
    if versions:
        lines.append("- Packages: " + ", ".join(versions.splitlines()))
    lines.append(f"- Python for the references: {command_output([python_for_refs(), '--version'])}")
    return lines


def python_for_refs():
    return "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable


# --- Running -------------------------------------------------------------------

def run_all(build_dir, bench_dir, repetitions, out_dir, results, extra_args):
    os.makedirs(out_dir, exist_ok=True)
    results.context["load_average"] = ", ".join(f"{x:.2f}" for x in os.getloadavg())

    programs = sorted(p for p in glob.glob(os.path.join(build_dir, "bench_*"))
                      if os.path.isfile(p) and os.access(p, os.X_OK))
    for program in programs:
        name = os.path.basename(program)
        json_path = os.path.join(out_dir, name + ".json")
        log_path = os.path.join(out_dir, name + ".log")
        if os.path.exists(json_path):
            os.remove(json_path)
        # The JSON goes to a file of its own: a program may print on standard
        # output too (the movie writer does).
        args = [os.path.abspath(program), f"--benchmark_out={os.path.abspath(json_path)}",
                "--benchmark_out_format=json", f"--benchmark_repetitions={repetitions}",
                "--benchmark_enable_random_interleaving=true"] + extra_args
        status = run_logged(args, out_dir, log_path, name)
        if status != 0:
            results.failures.append(f"{name} ended with status {status} (see {log_path})")
        if os.path.exists(json_path):
            try:
                with open(json_path, encoding="utf-8") as f:
                    results.add_benchmark_json(json.load(f), program)
            except (ValueError, KeyError) as e:
                results.failures.append(f"{name}: unreadable results in {json_path}: {e}")

    for script in sorted(glob.glob(os.path.join(bench_dir, "ref_*.py"))):
        name = os.path.basename(script)
        log_path = os.path.join(out_dir, name + ".log")
        status = run_logged([python_for_refs(), os.path.abspath(script)], out_dir, log_path, name)
        if status != 0:
            results.failures.append(f"{name} ended with status {status} (see {log_path})")
        results.add_ref_output(read_text(log_path), script)


def run_logged(args, cwd, log_path, name):
    print(f"bench: running {name} ...", end="", flush=True)
    start = time.monotonic()
    with open(log_path, "w") as log:
        try:
            status = subprocess.run(args, cwd=cwd, stdout=log, stderr=subprocess.STDOUT).returncode
        except OSError as e:
            log.write(str(e) + "\n")
            status = 127
    print(f" {time.monotonic() - start:.0f} s", flush=True)
    return status


def statistic_text(statistic):
    return "the fastest of the repetitions" if statistic == "min" else "the median of the repetitions"


def report_lines(results):
    lines = table_lines(results)
    others = other_lines(results)
    if others:
        lines += ["", f"Other measurements ({statistic_text(results.statistic)}):", ""] + others
    return lines


NOTES_HEADING = "## Notes"


def kept_notes(path):
    """The hand-written part of an existing document: its "## Notes" section
    to the end, which a rewrite keeps."""
    lines = read_text(path).splitlines()
    for i, line in enumerate(lines):
        if line.strip() == NOTES_HEADING:
            return lines[i:]
    return [NOTES_HEADING, "", "(What the cases measure and why a goal is or is not met; kept when the",
            "table is rewritten.)"]


def document(table, machine, command, notes, statistic):
    date = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    return "\n".join([
        "# Performance",
        "",
        "Each case times our code (ours) against the least that the same work can cost",
        "(floor: the plain loop, the library alone, the read-back alone, the reference",
        "LAPACK), and where a user would pick another tool, that tool on the same work",
        f"(reference). Times are wall-clock, {statistic_text(statistic)}, which run",
        "interleaved in random order. A ratio marked (counter) is one that the",
        "benchmark measures itself (memory against file size), the median of the",
        "repetitions. A case meets its goal when its ratio is at most the goal. The",
        "windowed cases run under a private Xvfb with Mesa's software renderer.",
        "",
        f"Made by `{command}` on {date}.",
        "",
    ] + table + ["", "## The machine", ""] + machine + [""] + notes + [""])


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--bench-dir", default="bench")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--statistic", choices=("min", "median"), default="min",
                        help="how the repetitions of a case make its time")
    parser.add_argument("--out-dir", help="where the JSON and logs go (default BUILD/bench-results)")
    parser.add_argument("--doc", help="also (re)write this Markdown file with the table and the machine")
    parser.add_argument("--command", default="make bench", help="the command named in the document")
    parser.add_argument("--json", nargs="*", default=[], help="tabulate these result files instead of running")
    parser.add_argument("--ref-output", nargs="*", default=[], help="with --json: ref script outputs")
    parser.add_argument("--benchmark-arg", action="append", default=[],
                        help="one more argument for every benchmark program")
    args = parser.parse_args(argv)

    results = Results(args.statistic)
    if args.json or args.ref_output:
        for path in args.json:
            with open(path, encoding="utf-8") as f:
                results.add_benchmark_json(json.load(f), path)
        for path in args.ref_output:
            results.add_ref_output(read_text(path), path)
    else:
        out_dir = args.out_dir or os.path.join(args.build_dir, "bench-results")
        run_all(args.build_dir, args.bench_dir, args.repetitions, out_dir, results, args.benchmark_arg)

    table = report_lines(results)
    print("\n".join(table))
    if args.doc:
        notes = kept_notes(args.doc)
        os.makedirs(os.path.dirname(os.path.abspath(args.doc)), exist_ok=True)
        with open(args.doc, "w", encoding="utf-8") as f:
            f.write(document(table, machine_lines(args.build_dir, results), args.command, notes,
                             args.statistic))
        print(f"\nbench: wrote {args.doc}")
    for failure in results.failures:
        print(f"bench: FAILED: {failure}", file=sys.stderr)
    return 1 if results.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
