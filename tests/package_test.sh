#!/usr/bin/env bash
# Builds the Debian package as a packager would (./scripts/package), twice,
# with reprotest: the second build in another folder, 400 days later, in
# another time zone and locale, with another umask. The two builds must give
# the same packages byte for byte. Then checks the package: lintian,
# hardening, where everything landed, the man page and its version, and the
# unpacked program on a private display.
# Usage: package_test.sh SOURCE_DIR
set -euo pipefail
# A failed build inside $(...) must end the test too.
shopt -s inherit_errexit

source_dir="$1"
scratch="$(mktemp -d)"
chmod 755 "$scratch"
pids=()
builder=""
# Every process below PID, found before any of them ends.
descendants() {
    local child
    for child in $(ps -o pid= --ppid "$1" || true); do
        echo "$child"
        descendants "$child"
    done
}
cleanup() {
    local pid
    # reprotest (as root) runs the builds through su, in a session of their
    # own: their group is not reprotest's, so each is stopped by its pid.
    if [ -n "$builder" ]; then
        local tree
        mapfile -t tree < <(descendants "$builder")
        kill "${tree[@]}" "$builder" 2>/dev/null || true
        wait "$builder" 2>/dev/null || true
    fi
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT
# A timeout's SIGTERM ends the script through its EXIT trap too.
trap 'exit 143' TERM
trap 'exit 130' INT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The source as it is here, committed or not, without build folders.
copy_source() {
    mkdir -p "$1"
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | grep -zv '^build/' |
        xargs -0 tar -cf -) | tar -xf - -C "$1"
}

copy_source "$scratch/source"
# A fixed time, so that every run varies it (left to itself, reprotest may
# not when the source is older than half a year). Not the user: reprotest
# 0.7.23 (Debian 12) runs "sudo -h localhost", which sudo 1.9 refuses.
variations=-all,+build_path,+time,time.faketimes+=+400days+7hours,+timezone,+locales,+umask
# Its work folder in ours (TMPDIR), so that it goes with ours whatever ends
# the test.
mkdir "$scratch/tmp"
TMPDIR="$scratch/tmp" reprotest --store-dir "$scratch/reprotest" --variations="$variations" \
    -c ./scripts/package "$scratch/source" 'build/package/*.deb' -- null >"$scratch/reprotest.log" 2>&1 &
builder=$!
status=0
wait "$builder" || status=$?
builder=""
if [ "$status" -ne 0 ]; then
    if compgen -G "$scratch/reprotest/*.diffoscope.out" >/dev/null; then
        cat "$scratch/reprotest"/*.diffoscope.out >&2
        fail "two builds of the same source gave different packages (reprotest, above)"
    fi
    tail -n 60 "$scratch/reprotest.log" >&2
    fail "reprotest ended with status $status"
fi
grep -q '^Reproduction successful' "$scratch/reprotest.log" ||
    { tail -n 30 "$scratch/reprotest.log" >&2; fail "reprotest did not say the builds were the same"; }
# The first build's packages; a reproduced build's folder links to them.
first="$scratch/reprotest/control/source-root/build/package"

package="$(ls "$first"/brevanto-notify_*.deb)"
ls "$first"/brevanto-notify-dbgsym_*.deb >/dev/null 2>&1 || fail "no -dbgsym package"
[ "$(dpkg-deb -f "$package" Section)" = "x11" ] || fail "wrong section"
dpkg-deb -f "$package" Depends | grep -q 'libqt6widgets6' || fail "dependencies not from shlibdeps"

dpkg-deb -x "$package" "$scratch/root"
[ -x "$scratch/root/usr/bin/brevanto-notify" ] || fail "no executable in /usr/bin"
man_page="$scratch/root/usr/share/man/man1/brevanto-notify.1.gz"
[ -f "$man_page" ] || fail "no man page in /usr/share/man/man1"
# dh compresses documents of more than 4 KiB.
for document in README.md copyright changelog; do
    place="$scratch/root/usr/share/doc/brevanto-notify/$document"
    [ -f "$place" ] || [ -f "$place.gz" ] || fail "no $document in /usr/share/doc/brevanto-notify"
done

# Built the way Debian builds: no hardening tag from lintian, and every
# feature hardening-check knows present in the installed binary, but two
# that no amd64 binary of Debian 12 or 13 shows, their own packages' included:
# the control-flow protection note needs a C library built with it, and the
# branch protection check (Debian 13's hardening-check) looks for arm64's.
# The code is still compiled with -fcf-protection where dpkg-buildflags
# asks for it.
hardening_tags="$(lintian --pedantic -I "$package" 2>&1 | grep 'hardening-' || true)"
[ -z "$hardening_tags" ] || fail "lintian reports missing hardening: $hardening_tags"
not_shown_by_debian=(--nocfprotection)
checks_known="$(hardening-check --help 2>&1 || true)"
if grep -q -- --nobranchprotection <<<"$checks_known"; then
    not_shown_by_debian+=(--nobranchprotection)
fi
hardening_report="$(hardening-check "${not_shown_by_debian[@]}" "$scratch/root/usr/bin/brevanto-notify" 2>&1)" ||
    fail "hardening-check: $hardening_report"

# System libraries only, found where the system keeps them.
search_path="$(readelf --dynamic "$scratch/root/usr/bin/brevanto-notify" | grep -E 'RPATH|RUNPATH' || true)"
[ -z "$search_path" ] || fail "the program carries a library search path: $search_path"

man_warnings="$(MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >/dev/null)"
[ -z "$man_warnings" ] || fail "man page warnings: $man_warnings"
MANWIDTH=80 man -l "$man_page" 2>/dev/null | grep -q 'EXIT STATUS' || fail "man page does not render"
# Its header names the version the package has.
version="$(dpkg-deb -f "$package" Version)"
header="$(zcat "$man_page" | sed -n 's/^\.TH .*"\(brevanto-notify [^"]*\)".*/\1/p')"
[ "$header" = "brevanto-notify $version" ] || fail "the man page's header says \"$header\", not \"brevanto-notify $version\""

# The unpacked program shows its window and ends with 0 on SIGTERM.
mkfifo "$scratch/display-number"
exec {display_fd}<>"$scratch/display-number"
Xvfb -displayfd "$display_fd" -screen 0 800x600x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 60 -u "$display_fd" display_number || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
# Wait until the server answers before starting the program on it.
answered=no
for _ in $(seq 600); do
    if DISPLAY=":$display_number" xdpyinfo >/dev/null 2>&1; then
        answered=yes
        break
    fi
    sleep 0.1
done
[ "$answered" = yes ] || fail "Xvfb on :$display_number never answered: $(cat "$scratch/xvfb.log")"
mkdir -m 700 "$scratch/runtime"
DISPLAY=":$display_number" XDG_RUNTIME_DIR="$scratch/runtime" "$scratch/root/usr/bin/brevanto-notify" \
    2>"$scratch/program.err" &
program_pid=$!
pids+=("$program_pid")
shown=no
for _ in $(seq 600); do
    if DISPLAY=":$display_number" xwininfo -root -tree 2>/dev/null | grep -q '"Brevanto Notify"'; then
        shown=yes
        break
    fi
    sleep 0.1
done
[ "$shown" = yes ] || fail "the installed program showed no window on :$display_number;" \
    "it is $(ps -o stat=,wchan= -p "$program_pid" 2>/dev/null || echo gone), said: $(cat "$scratch/program.err");" \
    "its threads: $(cat /proc/"$program_pid"/task/*/comm 2>/dev/null | tr '\n' ' ');" \
    "Xvfb: $(cat "$scratch/xvfb.log")"
kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "the installed program ended with status $status after SIGTERM"

echo "package test passed: $(basename "$package")"
