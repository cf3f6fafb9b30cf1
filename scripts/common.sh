# Shared by the scripts in this folder: package installation and the build.
# shellcheck shell=bash

REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$REPO_ROOT/build"

# Packages needed to build the program.
BUILD_PACKAGES=(cmake g++ make pkg-config qt6-base-dev)
# ...and to build and run its tests and benchmark: X, the window manager and
# the accessibility bus the tests start themselves.
TEST_PACKAGES=(libgtest-dev libxcb1-dev libxcb-xtest0-dev libxcb-res0-dev libxcb-damage0-dev
    xvfb openbox fonts-dejavu-core dbus-daemon at-spi2-core libatspi2.0-dev)

# Installs the Debian packages from the arguments that are not installed yet.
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
    echo "Installing: ${missing[*]}" >&2
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# Configures and builds into build/ with the given extra CMake arguments.
build_project() {
    cmake -S "$REPO_ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}
