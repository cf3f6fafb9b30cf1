#!/usr/bin/env bash
# Builds the Debian package from a configured build directory, checks it with
# lintian, unpacks it into a temporary root, checks where everything landed,
# renders the man page, and runs the unpacked program on a private display.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail

build_dir="$1"
scratch="$(mktemp -d)"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The files an installation must hold, below its prefix.
check_layout() {
    local prefix="$1"
    [ -x "$prefix/bin/brevanto-notify" ] || fail "no executable in $prefix/bin"
    [ -f "$prefix/share/man/man1/brevanto-notify.1.gz" ] || fail "no man page in $prefix/share/man/man1"
    local document
    for document in README.md LICENSE copyright changelog.gz; do
        [ -f "$prefix/share/doc/brevanto-notify/$document" ] || fail "no $document in $prefix/share/doc/brevanto-notify"
    done
}

cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
check_layout "$scratch/prefix"

(cd "$build_dir" && cpack -G DEB -B "$scratch/package" >/dev/null)
package="$(ls "$scratch"/package/brevanto-notify_*.deb)"
lintian_report="$(lintian --fail-on error "$package" 2>&1)" || fail "lintian reports errors: $lintian_report"
[ "$(dpkg-deb -f "$package" Section)" = "x11" ] || fail "wrong section"
dpkg-deb -f "$package" Depends | grep -q 'libqt6widgets6' || fail "dependencies not from shlibdeps"

dpkg-deb -x "$package" "$scratch/root"
check_layout "$scratch/root/usr"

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

# System libraries only, found where the system keeps them: no search path
# of the program's own, in the package or in the build tree.
for binary in "$scratch/root/usr/bin/brevanto-notify" "$build_dir/message/messagebox/brevanto-notify"; do
    search_path="$(readelf --dynamic "$binary" | grep -E 'RPATH|RUNPATH' || true)"
    [ -z "$search_path" ] || fail "$binary carries a library search path: $search_path"
done

man_warnings="$(MANWIDTH=80 man --warnings -l "$scratch/root/usr/share/man/man1/brevanto-notify.1.gz" 2>&1 >/dev/null)"
[ -z "$man_warnings" ] || fail "man page warnings: $man_warnings"
MANWIDTH=80 man -l "$scratch/root/usr/share/man/man1/brevanto-notify.1.gz" 2>/dev/null | grep -q 'EXIT STATUS' ||
    fail "man page does not render"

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
