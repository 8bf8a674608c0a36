# Sourced by scripts/demo and scripts/wine-smoke: the fixture catalog with its
# index, and Debian's snmpd on loopback on ports the system picks.

# write_catalog FOLDER MKINDEX: the fixture module files and an index made from them.
write_catalog() {
  mkdir -p "$1"
  cp testdata/catalog/*.json "$1/"
  "$2" "$1/mib-index-20261215-0900.bin" "$1"
}

# start_snmpd FOLDER CONFIG LISTEN: snmpd in the background with its state,
# log and pid file in FOLDER; sets agent_pid. LISTEN is snmpd's address list.
start_snmpd() {
  mkdir -p "$1/persist" "$1/mibs"
  cp "$2" "$1/snmpd.conf"
  SNMP_PERSISTENT_DIR="$1/persist" SNMPCONFPATH="$1" MIBDIRS="$1/mibs" MIBS="" HOME="$1" \
    /usr/sbin/snmpd -f -Lf "$1/snmpd.log" -C -c "$1/snmpd.conf" -p "$1/snmpd.pid" \
    -I -smux,mteTrigger,mteTriggerConf,hrSWRun,hrSWInstalled "$3" &
  agent_pid=$!
}

# has_ipv6_loopback: whether the machine has ::1.
has_ipv6_loopback() { grep -qi '^0\{31\}1 ' /proc/net/if_inet6 2>/dev/null; }

# wait_for_snmpd PEEK [IPV6]: for an snmpd started on port 0, reads the ports
# it bound (port, and port6 with IPV6 set) and waits until PEEK, an oidpeek
# that this machine runs, gets an answer; fails when it never does.
wait_for_snmpd() {
  local peek=$1 want6=${2:-} addresses
  port="" port6=""
  for _ in $(seq 1 600); do
    kill -0 "$agent_pid" 2>/dev/null || break
    addresses=$(ss -Hulnp 2>/dev/null | awk -v pid="pid=$agent_pid," 'index($0, pid) { print $4 }' || true)
    port=$(printf '%s\n' "$addresses" | sed -n 's/^127\.0\.0\.1:\([0-9]*\)$/\1/p')
    port6=$(printf '%s\n' "$addresses" | sed -n 's/^\[::1\]:\([0-9]*\)$/\1/p')
    if [ -n "$port" ] && { [ -z "$want6" ] || [ -n "$port6" ]; } &&
      "$peek" -r:127.0.0.1 -p:"$port" -t:1 -o:.1.3.6.1.2.1.1.5.0 >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# free_udp_port [TAKEN]: a UDP port above 10000 that nothing listens on and
# that is not TAKEN, for a peer that cannot bind port 0 and tell its port.
free_udp_port() {
  local candidate
  for candidate in $(shuf -i 20000-60000 -n 50); do
    if [ "$candidate" != "${1:-}" ] && ! ss -uln 2>/dev/null | awk '{print $4}' | grep -q ":$candidate\$"; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}
