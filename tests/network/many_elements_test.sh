#!/usr/bin/env bash
# With 57 emulated elements: "kestrova-cli discover --write-db" at first contact (no neighbour
# entries on the NMS side) stores every element, and one "kestrova-cli ping" reaches every
# element at once, the absent address included, with each outcome reported.
# Usage: many_elements_test.sh NETBED EMULATOR CLI
set -u
if [ "${KESTROVA_NETBED:-}" != 1 ]; then
    netbed=$1
    emulator=$2
    elements=()
    for i in $(seq 1 57); do
        if ((i % 2)); then
            role="--role encoder --version 3.49"
        else
            role="--role decoder --version 3.5 --sfn"
        fi
        elements+=(--element "$role --name 'MANY $i' --serial $((3000 + i))")
    done
    exec "$netbed" --emulator "$emulator" "${elements[@]}" -- bash "$0" "$@"
fi

# Inside the test network from here.
cli=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work
fail() {
    echo "FAIL: $*"
    exit 1
}

# First contact: the NMS side knows no neighbour.
if ! ip -4 neigh flush all; then
    echo "many_elements_test: the neighbour table cannot be flushed here; skipping"
    exit 77
fi
"$cli" discover --write-db --db "$work/nms.ini" >"$work/found" 2>"$work/discover.err" ||
    fail "discover failed: $(cat "$work/discover.err")"
stored=$(grep -c '^\[' "$work/nms.ini")
[ "$stored" -eq 57 ] || fail "$stored of 57 elements stored: $(cat "$work/discover.err")"
for mac in $KESTROVA_ELEMENT_MACS; do
    grep -qx "\[${mac//:/}\]" "$work/nms.ini" || fail "no record of $mac"
done

# Every element and the absent address in one ping; the absent one makes the exit status 1.
# shellcheck disable=SC2086 # the address lists are blank-separated on purpose
"$cli" ping --db "$work/nms.ini" -c 1 -W 1 $KESTROVA_ELEMENT_IPS "$KESTROVA_ABSENT_IP" \
    >"$work/ping" 2>"$work/ping.err"
status=$?
[ "$status" -eq 1 ] || fail "ping with an absent address exited $status"
for ip in $KESTROVA_ELEMENT_IPS; do
    grep -q "^reply from $ip: seq=1 " "$work/ping" || fail "no reply line for $ip"
done
answered=$(grep -c "^1 packets transmitted, 1 received" "$work/ping")
[ "$answered" -eq 57 ] || fail "$answered of 57 summaries with a reply"
grep -q "^no reply from $KESTROVA_ABSENT_IP: seq=1 " "$work/ping" || fail "no line for the absent"
grep -q "no echo reply from $KESTROVA_ABSENT_IP" "$work/ping.err" || fail "absent not reported"

# Every stored element, two rounds, as CSV rows: one per echo.
"$cli" ping --all --db "$work/nms.ini" -c 2 -W 1 --format csv >"$work/all.csv" 2>"$work/all.err" ||
    fail "ping --all failed: $(cat "$work/all.err")"
rows=$(grep -c ',reply,' "$work/all.csv")
[ "$rows" -eq 114 ] || fail "$rows of 114 replies in the CSV"
echo "PASS: 57 elements stored at first contact and pinged at once"
