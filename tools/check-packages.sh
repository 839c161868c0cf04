#!/bin/sh
# Checks the downloads that ./dev.sh package made, as a user gets them:
#   the .deb unpacked with dpkg-deb -x into a scratch folder: what it holds, its computed
#   dependencies, korvane-cli --version and an import run from there; lintian reports no error;
#   the Windows zip unpacked: what it holds, korvane-cli.exe --version and an import under Wine.
#   tools/check-packages.sh FOLDER VERSION WINE_RUN     (WINE_RUN: a build's wine-run.sh)
set -eu
cd "$(dirname "$0")/.."
folder=$(cd "$1" && pwd)
version=$2
wine_run=$3

deb="$folder/korvane_${version}_amd64.deb"
zip="$folder/korvane-${version}-windows-x64.zip"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
    echo "check-packages: $*" >&2
    failed=1
}

# A bank of 32 voices: the dump at the start of a fuzzing seed (its names follow the dump).
head -c 4104 fuzz/seeds/import/dx7-bulk-with-names >"$scratch/bank.syx"

# Runs an import with the program given and checks it read the bank (22 voices: the other
# slots hold "INIT VOICE", which the import skips).
check_import() {
    what=$1
    shift
    if ! "$@" import "$scratch/bank.syx" >"$scratch/import.txt" 2>&1 ||
        ! grep -q '^\[022\] V21 ' "$scratch/import.txt"; then
        fail "$what: the import failed:"
        cat "$scratch/import.txt" >&2
    fi
}

# Checks that `korvane-cli --version` (run as given) prints the version.
check_version() {
    what=$1
    shift
    shown=$("$@" --version 2>&1 | tr -d '\r') || true
    [ "$shown" = "korvane-cli $version" ] || fail "$what: --version printed \"$shown\""
}

# ---- The .deb ----
if [ -f "$deb" ]; then
    root="$scratch/deb"
    dpkg-deb -x "$deb" "$root"
    for file in usr/bin/korvane usr/bin/korvane-cli usr/share/applications/korvane.desktop \
        usr/share/icons/hicolor/48x48/apps/korvane.png usr/share/icons/hicolor/scalable/apps/korvane.svg \
        usr/share/doc/korvane/README.md usr/share/doc/korvane/copyright \
        usr/share/doc/korvane/changelog.gz; do
        [ -f "$root/$file" ] || fail "$deb lacks /$file"
    done
    depends=$(dpkg-deb -f "$deb" Depends)
    case "$depends" in
    *libasound2*libqt6widgets6* | *libqt6widgets6*libasound2*) ;;
    *) fail "$deb: Depends lacks ALSA or the computed Qt libraries: $depends" ;;
    esac
    check_version "$deb" "$root/usr/bin/korvane-cli"
    check_import "$deb" "$root/usr/bin/korvane-cli"
    lintian --fail-on error "$deb" >"$scratch/lintian.txt" 2>&1 ||
        fail "lintian reports errors on $deb: $(cat "$scratch/lintian.txt")"
else
    fail "$deb is missing"
fi

# ---- The Windows zip ----
if [ -f "$zip" ]; then
    (cd "$scratch" && cmake -E tar xf "$zip")
    unpacked="$scratch/korvane-${version}-windows-x64"
    for file in korvane.exe korvane-cli.exe README.txt LICENSE.txt; do
        [ -f "$unpacked/$file" ] || fail "$zip lacks $file"
    done
    check_version "$zip" "$wine_run" "$unpacked/korvane-cli.exe"
    check_import "$zip" "$wine_run" "$unpacked/korvane-cli.exe"
else
    fail "$zip is missing"
fi

[ "$failed" -eq 0 ] && echo "check-packages: $(basename "$deb") and $(basename "$zip") are sound"
exit "$failed"
