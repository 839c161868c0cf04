#!/bin/sh
# Makes SQLite's amalgamation (sqlite3.c, sqlite3.h) for the Windows build from the source
# Debian ships as its own package, in a folder of the build: the repository holds no SQLite
# code. Needs Debian's source entries (added here when missing, beside debian.sources),
# dpkg-dev (apt-get source) and tcl (SQLite's build makes sqlite3.c with tclsh).
#   tools/fetch-sqlite-source.sh FOLDER      sqlite3.c and sqlite3.h end up in FOLDER
set -eu
[ $# -eq 1 ] || { echo "usage: tools/fetch-sqlite-source.sh FOLDER" >&2; exit 2; }
out=$1
[ -f "$out/sqlite3.c" ] && [ -f "$out/sqlite3.h" ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
sources=/etc/apt/sources.list.d/korvane-debian-src.sources
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ /etc/apt/sources.list 2>/dev/null; then
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
        "Suites: bookworm bookworm-updates" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" | $sudo tee "$sources" >/dev/null
fi
# The source lists are fetched once, when apt knows no source of sqlite3 yet.
if ! apt-cache showsrc sqlite3 2>/dev/null | grep -q '^Package:'; then
    $sudo apt-get update -qq
fi
for tool in tclsh dpkg-source; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "fetch-sqlite-source: $tool not found (Debian packages tcl, dpkg-dev)" >&2
        exit 1
    fi
done

mkdir -p "$out"
work=$(cd "$out" && pwd)/source
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && apt-get source -qq sqlite3 >/dev/null)
tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'sqlite3-*' | head -n 1)
[ -n "$tree" ] || { echo "fetch-sqlite-source: apt-get source sqlite3 gave no source tree" >&2; exit 1; }
mkdir -p "$work/build"
(cd "$work/build" && "$tree/configure" >/dev/null && make -s sqlite3.c >/dev/null)
cp "$work/build/sqlite3.c" "$work/build/sqlite3.h" "$out/"
echo "fetch-sqlite-source: $out/sqlite3.c from $(basename "$tree")"
