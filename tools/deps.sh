# Sourced by play.sh and test.sh: installs the Debian packages the build needs, if any is missing.
ORVANTIDE_PACKAGES=(
    build-essential cmake pkg-config python3 clang-format
    libgtest-dev libgmock-dev libbenchmark-dev
    libpng-dev zlib1g-dev
    libegl1-mesa-dev libgles2-mesa-dev
    libsdl2-dev libsdl2-mixer-dev
    librsvg2-bin sox libsox-fmt-mp3 lame zopfli imagemagick fonts-dejavu-core
    xvfb xauth xdotool
    openjdk-17-jdk-headless junit4 zipalign
)

orvantide_install_deps() {
    local missing=()
    for p in "${ORVANTIDE_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
