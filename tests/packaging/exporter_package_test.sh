#!/usr/bin/env bash
# The Debian package kestrova-exporter as CPack makes it from the build folder $1: its files and
# conffiles, its dependencies (Qt Core and Network, not the window's Qt Widgets), its program
# running from the package, its systemd unit verified by systemd-analyze, lintian clean, and its
# dependencies resolved by apt as for an installation. The tools that are missing are said and
# their checks left out. Exit 77 (skipped) without dpkg-deb or cpack.
set -euo pipefail
build=$(realpath "$1")
for tool in dpkg-deb cpack; do
    command -v "$tool" >/dev/null || {
        echo "$tool is not installed; skipping"
        exit 77
    }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -D CPACK_COMPONENTS_ALL=exporter \
    -B "$work/pkg" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
deb=$(find "$work/pkg" -maxdepth 1 -name 'kestrova-exporter_*.deb' | head -1)
[ -n "$deb" ] || {
    echo "FAIL: no kestrova-exporter package in $work/pkg"
    exit 1
}

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/kestrova-cli ./lib/systemd/system/kestrova-exporter.service \
    ./etc/default/kestrova-exporter ./usr/lib/sysusers.d/kestrova-exporter.conf \
    ./usr/share/man/man1/kestrova-cli.1.gz ./usr/share/doc/kestrova-exporter/copyright \
    ./usr/share/doc/kestrova-exporter/changelog.gz \
    ./usr/share/kestrova-nms/monitoring/prometheus-kestrova.yml \
    ./usr/share/kestrova-nms/monitoring/prometheus-kestrova-tls.yml \
    ./usr/share/kestrova-nms/monitoring/kestrova-web-config.yml; do
    grep -qxF "$file" <<<"$listing" || fail "$file is not in the package"
done
for window in ./usr/bin/kestrova-nms ./usr/bin/kestrova-element \
    ./usr/share/applications/kestrova-nms.desktop; do
    ! grep -qxF "$window" <<<"$listing" || fail "$window belongs to kestrova-nms"
done

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6network6 libyaml-cpp libcrypt1; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
for library in libqt6widgets6 libqt6gui6 qt6-qpa-plugins libcivetweb; do
    ! grep -q "$library" <<<"$depends" || fail "Depends has $library: $depends"
done
dpkg-deb -e "$deb" "$work/control"
grep -qxF /etc/default/kestrova-exporter "$work/control/conffiles" ||
    fail "/etc/default/kestrova-exporter is no conffile"

dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/kestrova-cli" export --help | grep -q -- --web.config.file ||
    fail "kestrova-cli from the package does not run or offers no --web.config.file"

if command -v systemd-analyze >/dev/null; then
    # The unit as shipped, its program taken from the unpacked package instead of /usr/bin.
    mkdir "$work/unit"
    sed "s|/usr/bin/kestrova-cli|$work/root/usr/bin/kestrova-cli|" \
        "$work/root/lib/systemd/system/kestrova-exporter.service" \
        >"$work/unit/kestrova-exporter.service"
    MANPATH="$work/root/usr/share/man" systemd-analyze verify \
        "$work/unit/kestrova-exporter.service" >"$work/verify.log" 2>&1 ||
        fail "systemd-analyze verify: $(cat "$work/verify.log")"
    [ ! -s "$work/verify.log" ] || fail "systemd-analyze verify says: $(cat "$work/verify.log")"
else
    echo "systemd-analyze is not installed: the unit is not verified"
fi

if command -v lintian >/dev/null; then
    findings=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v "running with root privileges" || true)
    [ -z "$findings" ] || fail "lintian: $findings"
else
    echo "lintian is not installed: the package is not checked by it"
fi

if command -v apt-get >/dev/null; then
    apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
        fail "apt cannot install it: $(tail -5 "$work/apt.log")"
fi

if ((failures)); then
    echo "0 passed, $failures failed"
    exit 1
fi
echo "1 passed, 0 failed"
