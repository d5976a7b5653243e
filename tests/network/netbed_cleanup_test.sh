#!/usr/bin/env bash
# tools/netbed removes every namespace it made when it is told to stop, even when more signals
# arrive during its clean-up (a second Ctrl+C, or timeout(1) passing on a TERM netbed got too).
# Usage: netbed_cleanup_test.sh NETBED EMULATOR
set -u
netbed=$1
emulator=$2
if [ "$(id -u)" -ne 0 ]; then
    # Without root netbed builds its namespaces in a private mount namespace we cannot see.
    echo "netbed_cleanup_test: needs root to see netbed's namespaces; skipping"
    exit 77
fi

marker=$(mktemp -u)
netbed_pid=
remove_leftovers() {
    [ -n "$netbed_pid" ] || return 0
    kill -KILL "$netbed_pid" 2>/dev/null
    local ns
    for ns in $(ip netns list | awk '{print $1}' | grep "^kvnb$netbed_pid-"); do
        ip netns del "$ns"
    done
    rm -f "$marker"
}
trap remove_leftovers EXIT

"$netbed" --emulator "$emulator" -- sh -c "touch '$marker' && exec sleep 120" &
netbed_pid=$!
for _ in $(seq 1 600); do
    [ -e "$marker" ] && break
    kill -0 "$netbed_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -e "$marker" ]; then
    wait "$netbed_pid"
    status=$?
    [ "$status" -eq 77 ] && { echo "netbed_cleanup_test: netbed cannot build here; skipping"; exit 77; }
    echo "FAIL: the test network never came up (netbed exited with $status)"
    exit 1
fi
made=$(ip netns list | grep -c "^kvnb$netbed_pid-")
echo "netbed $netbed_pid made $made namespaces"

# One TERM, then more spread over the clean-up.
kill -TERM "$netbed_pid"
for delay in 0.02 0.02 0.05 0.05 0.1 0.1 0.2; do
    sleep "$delay"
    kill -TERM "$netbed_pid" 2>/dev/null || break
done
wait "$netbed_pid"
echo "netbed exited with $?"

left=$(ip netns list | awk '{print $1}' | grep "^kvnb$netbed_pid-" | tr '\n' ' ')
if [ -n "$left" ]; then
    echo "FAIL: namespaces left behind: $left"
    exit 1
fi
echo "PASS: all $made namespaces removed"
