# Shared by the scripts in this folder: package installation and the build.
# Each step prints one line; what the tools say goes to a log under
# build/logs/, whose last lines are printed when the step fails.
# shellcheck shell=bash

REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$REPO_ROOT/build"
LOG_DIR="$BUILD_DIR/logs"

# Packages needed to build the program: debian/control's Build-Depends
# (the first of each set of alternatives, debhelper for its compat level)
# and what Debian assumes every build has (build-essential).
build_depends() {
    sed -n '/^Build-Depends:/,/^[A-Za-z-]*:/{/^Build-Depends:/s/^Build-Depends://;/^[A-Za-z-]*:/d;p}' \
        "$REPO_ROOT/debian/control" | tr ',' '\n' | sed -e 's/|.*//' -e 's/(.*)//' -e 's/\[.*\]//' |
        tr -d ' \t' | sed -e '/^$/d' -e 's/^debhelper-compat$/debhelper/'
}
mapfile -t BUILD_PACKAGES < <(build_depends)
BUILD_PACKAGES+=(build-essential dpkg-dev)
# ...and to build and run its tests and benchmark: X, the window manager, the
# accessibility bus and the screen reader the tests start themselves, the
# bus a display publishes in a session without one (dbus-launch), another
# accessible application, the Qt platform theme desktops install (libqt6gui6
# recommends it), a settings daemon such as GNOME and Xfce run (xsettingsd),
# gdb, whose stacks a test prints when a start hangs, Pango, whose reading
# of font names the tests compare ours with, glibc's locale sources, from
# which a test makes a locale whose decimal point is a comma, and reprotest,
# which builds the package twice, with faketime for its time, the compiled
# Estonian locale it builds in, and diffoscope to show how builds differ.
TEST_PACKAGES=(libgtest-dev libxcb-xtest0-dev libxcb-damage0-dev
    xvfb openbox fonts-dejavu-core fonts-cantarell dbus-daemon dbus-x11 at-spi2-core libatspi2.0-dev orca zenity
    qt6-gtk-platformtheme xsettingsd gdb weston qt6-wayland libpango1.0-dev locales
    reprotest faketime locales-all diffoscope-minimal)
# ...and to build the fuzzers: clang with its libFuzzer and sanitizer runtimes,
# and Pango, whose reading of font names is the font-name fuzzer's oracle.
FUZZ_PACKAGES=(clang libclang-rt-dev libpango1.0-dev)

# Sanitizer reports end the process with a failure; leaks the toolkit's own
# libraries keep are listed in tests/sanitizers/lsan.supp.
export_sanitizer_options() {
    export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$REPO_ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
}

# Configures and builds build/fuzz/: the fuzzers, with clang.
build_fuzzers() {
    echo "Building $(basename "$BUILD_DIR")/fuzz/ with clang's libFuzzer (log: $LOG_DIR/build-fuzz.log) ..."
    run_logged build-fuzz configure_and_build fuzz "$@"
}

# Runs a command with its output added to build/logs/NAME.log. On failure
# prints the log's last lines and where the whole log is, and returns its
# status.
run_logged() {
    local name="$1"
    shift
    mkdir -p "$LOG_DIR"
    local log="$LOG_DIR/$name.log"
    local status=0
    echo "== $(date '+%F %T') $*" >>"$log"
    "$@" >>"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAILED (exit status $status). The last lines of $log:" >&2
        tail -n 25 "$log" >&2
    fi
    return "$status"
}

# Installs the Debian packages from the arguments that are not installed yet,
# without a question and without output beyond one line.
install_missing_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    local noun=packages
    if [ ${#missing[@]} -eq 1 ]; then
        noun=package
    fi
    echo "Installing ${#missing[@]} $noun (log: $LOG_DIR/install.log) ..."
    run_logged install apt_get_install "${missing[@]}"
}

apt_get_install() {
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        as_root=(sudo)
    fi
    # env, because sudo drops the caller's environment: apt and debconf must
    # see the non-interactive setting whoever runs this.
    as_root+=(env DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes)
    "${as_root[@]}" apt-get update &&
        "${as_root[@]}" apt-get install -y --no-install-recommends \
            -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "$@"
}

# Configures build/ for release with the given CMake arguments (an existing
# configuration keeps the settings not given), then builds the given targets
# (all of them when none follow "--").
# Usage: build_project [CMAKE_ARGUMENT ...] [-- TARGET ...]
build_project() {
    echo "Building $(basename "$BUILD_DIR")/ (log: $LOG_DIR/build.log) ..."
    run_logged build configure_and_build release "$@"
}

# Configures and builds with one of CMakePresets.json's presets (release,
# sanitize, fuzz), which also name the build folder.
# Usage: configure_and_build PRESET [CMAKE_ARGUMENT ...] [-- TARGET ...]
configure_and_build() {
    local preset="$1"
    shift
    local configure=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        configure+=("$1")
        shift
    done
    if [ $# -gt 0 ]; then
        shift
    fi
    local targets=()
    local target
    for target in "$@"; do
        targets+=(--target "$target")
    done
    (cd "$REPO_ROOT" && cmake --preset "$preset" "${configure[@]}" &&
        cmake --build --preset "$preset" --parallel "$(nproc)" "${targets[@]}")
}
