#!/usr/bin/env bash
# Builds the Debian package twice from the same source with scripts/package
# (which a builder runs): in two folders of
# different depth, a few seconds apart, with different umasks and time zones,
# and (when run as root) as two users. The two .deb files must be the same
# byte for byte. When they differ it shows how: diffoscope where installed,
# otherwise both listings and the checksums of every file inside.
# Usage: reproducible_package_test.sh SOURCE_DIR
set -euo pipefail

source_dir="$1"
scratch="$(mktemp -d)"
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Every build of a commit records the commit's time, never the build's.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git -C "$source_dir" log -1 --format=%ct)"
fi
export SOURCE_DATE_EPOCH

# The source as it is here, committed or not, without build folders.
copy_source() {
    mkdir -p "$1"
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | grep -zv '^build/' |
        xargs -0 tar -cf -) | tar -xf - -C "$1"
}

# Usage: build_package SOURCE UMASK TZ [USER ID]
build_package() {
    local tree="$1" mask="$2" zone="$3" user="${4:-}"
    local as_user=()
    if [ -n "$user" ]; then
        chown -R "$user:$user" "$tree"
        as_user=(setpriv --reuid="$user" --regid="$user" --clear-groups)
    fi
    (
        umask "$mask"
        cd "$tree"
        env HOME="$tree" TZ="$zone" "${as_user[@]}" ./scripts/package >"$tree/package.log" 2>&1 ||
            { tail -n 30 "$tree/package.log" >&2; fail "the package did not build in $tree"; }
    )
    ls "$tree"/build/brevanto-notify_*.deb
}

copy_source "$scratch/a"
copy_source "$scratch/second/deeper/folder/b"
touch "$scratch/second/deeper/folder/b"/* # other file times than the first copy
first="$(build_package "$scratch/a" 022 UTC)"
sleep 2
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$scratch/second" "$scratch/second/deeper" "$scratch/second/deeper/folder"
    second="$(build_package "$scratch/second/deeper/folder/b" 002 Pacific/Auckland 65534)"
else
    echo "note: not root, so both packages are built by $(id -un)"
    second="$(build_package "$scratch/second/deeper/folder/b" 002 Pacific/Auckland)"
fi

# Compares two packages; when they differ, shows how and fails.
compare_packages() {
    local first="$1" second="$2"
    sha256sum "$first" "$second"
    if ! cmp -s "$first" "$second"; then
        if command -v diffoscope >/dev/null; then
            diffoscope "$first" "$second" >&2 || true
        else
            for package in "$first" "$second"; do
                echo "== $package" >&2
                local_dir="$scratch/unpacked-$(basename "$(dirname "$(dirname "$package")")")"
                mkdir -p "$local_dir"
                (cd "$local_dir" && ar x "$package" && ar tv "$package" && sha256sum ./* &&
                    for member in control.tar.* data.tar.*; do tar -tv --full-time -f "$member"; done) >&2
            done
        fi
        fail "two builds of the same source gave different packages"
    fi
}

compare_packages "$first" "$second"

# A release tarball: git archive of HEAD, without .git, so the package takes
# its date from the tree. Built twice, seconds apart, in two folders.
archive_source() {
    mkdir -p "$1"
    git -C "$source_dir" archive HEAD | tar -xf - -C "$1"
}
archive_source "$scratch/tarball/a"
archive_source "$scratch/tarball/second/b"
first_archive="$(SOURCE_DATE_EPOCH='' build_package "$scratch/tarball/a" 022 UTC)"
sleep 2
second_archive="$(SOURCE_DATE_EPOCH='' build_package "$scratch/tarball/second/b" 002 Pacific/Auckland)"
compare_packages "$first_archive" "$second_archive"
echo "PASS: both builds gave $(sha256sum "$first" | cut -d' ' -f1); both tarball builds $(sha256sum "$first_archive" | cut -d' ' -f1)"
