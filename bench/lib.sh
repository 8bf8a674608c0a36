# Sourced by the benches, from the repository root under set -euo pipefail:
# the work folder and the snmpd in it, and for the walk benches the catalog,
# the timer and the figures drawn from their runs files.
. scripts/lib/agent.sh

# bench_work: a work folder in work, removed on exit after the snmpd in
# agent_pid (if any) is stopped.
bench_work() {
  work=$(mktemp -d)
  agent_pid=""
  trap cleanup EXIT
}
stop_agent() {
  if [ -n "$agent_pid" ]; then kill "$agent_pid" 2>/dev/null || true; wait "$agent_pid" 2>/dev/null || true; fi
  agent_pid=""
}
cleanup() { stop_agent; rm -rf "$work"; }

# walk_bench_setup TARGET...: checks the MIB texts, the module files and the
# local ports, builds the timer in build/ and TARGETs in TREK_BUILD (default
# build/), and fills the work folder: mibs (the catalog with its index),
# agent/persist (snmpd's state, which Net-SNMP's tools share) and empty.
# Sets root, mibtexts, catalog, timer, trek_build, work, modules.
walk_bench_setup() {
  local shared
  root=$(pwd)
  shared=$(cd "$(git rev-parse --git-common-dir)/.." && pwd)/../shared
  mibtexts=${MIBTEXTS:-$shared/mibs}
  catalog=${CATALOG:-$shared/catalog}
  [ -d "$mibtexts" ] || { echo "bench: no MIB texts in $mibtexts (set MIBTEXTS)" >&2; exit 1; }
  ls "$catalog"/*.json >/dev/null 2>&1 || { echo "bench: no module files in $catalog (set CATALOG)" >&2; exit 1; }

  # Every port the system picks (the clients' own) must be above 10000.
  local low
  read -r low _ < /proc/sys/net/ipv4/ip_local_port_range
  [ "$low" -gt 10000 ] || { echo "bench: local ports start at $low, not above 10000" >&2; exit 1; }

  [ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  grep -q '^SUITE_BENCH:BOOL=ON' build/CMakeCache.txt || cmake -S . -B build -DSUITE_BENCH=ON >/dev/null
  cmake --build build --target child_usage >/dev/null
  timer="$root/build/bench/child_usage"
  trek_build=$(cd "${TREK_BUILD:-build}" && pwd)
  cmake --build "$trek_build" --target "$@" >/dev/null

  bench_work
  mkdir -p "$work/mibs" "$work/agent/persist" "$work/empty"
  cp "$catalog"/*.json "$work/mibs/"
  modules=$(ls "$work/mibs"/*.json | wc -l)
  [ -f "$work/mibs/NET-SNMP-EXTEND-MIB.json" ] || { echo "bench: $catalog has no NET-SNMP-EXTEND-MIB.json" >&2; exit 1; }
  "$trek_build/testdata/mkindex" "$work/mibs/mib-index-20261215-0900.bin" "$work/mibs" >/dev/null
}

# bench_port: a free UDP port above 10000 for snmpd, in port.
bench_port() { port=$(free_udp_port) || { echo "bench: no free port" >&2; exit 1; }; }

# The median of the numbers on standard input.
median() {
  sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print "-"; else printf "%.6f\n", NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
# column FILE N: the median of column N of a runs file (wall_us cpu_us user_us sys_us peak_kb lines status).
column() { awk -v c="$2" '{ print $c }' "$1" | median; }
# ms FILE N: that median of microseconds in milliseconds.
ms() { echo "$(column "$1" "$2") / 1000" | bc -l; }
# ratio A B N: the median of the per-run ratios of column N of runs files A and B.
ratio() { paste -d' ' "$1" "$2" | awk -v c="$3" '{ if ($(c + 7) > 0) print $c / $(c + 7) }' | median; }
# total_ir FILE: the instructions a callgrind output file counted.
total_ir() { awk '/^(totals|summary):/ { print $2; exit }' "$1"; }

status=0
invalid() { echo "INVALID  $1"; status=1; }
target_line() {  # name, holds (1/0), detail
  if [ "$2" = 1 ]; then echo "ok       $1 ($3)"; else echo "MISSED   $1 ($3)"; fi
}
at_most() { awk -v r="$1" -v m="$2" 'BEGIN { print (r != "-" && r <= m) ? 1 : 0 }'; }
