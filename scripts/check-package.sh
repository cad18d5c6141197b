#!/usr/bin/env bash
# Makes the Debian package from the build folder and checks it as Debian
# does: lintian without errors or warnings (its informational notes are
# printed), the desktop entry, the AppStream entry and the man page.
# With KELVORA_PACKAGE_INSTALL_CHECK=1 (CI, as root, on a machine of its own)
# the package is also installed with apt and removed again, and nothing it
# brought may stay behind.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
start=$SECONDS
out=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-deb.XXXXXX")
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$out" > "$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
lintian --fail-on error,warning --display-info --suppress-tags-from-file /dev/null "$deb"
desktop-file-validate packaging/kelvora.desktop
appstreamcli validate --no-net packaging/*.metainfo.xml
# The page must render without a single complaint from groff.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l packaging/kelvora.1 2>&1 > /dev/null)
if [ -n "$warnings" ]; then echo "man page: $warnings" >&2; exit 1; fi

if [ "${KELVORA_PACKAGE_INSTALL_CHECK:-0}" = 1 ]; then
    if dpkg-query -W -f='${Status}' kelvora 2>/dev/null | grep -q "install ok installed"; then
        # Never remove what the machine's owner installed.
        echo "kelvora is installed already: install check skipped"
    else
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" > "$out/apt.log" 2>&1 ||
            { cat "$out/apt.log"; exit 1; }
        dpkg-query -L kelvora > "$out/files"
        version_ok=0
        test "$(kelvora --version)" = "kelvora $(dpkg-query -W -f='${Version}' kelvora)" && version_ok=1
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -q kelvora > "$out/apt.log" 2>&1 ||
            { cat "$out/apt.log"; exit 1; }
        [ "$version_ok" = 1 ] || { echo "the installed kelvora --version is wrong" >&2; exit 1; }
        left=0
        while read -r f; do
            # Folders shared with other packages (/usr/share/man/man1) stay.
            if [ -e "$f" ] && [ ! -d "$f" ]; then echo "left behind: $f" >&2; left=1; fi
            case $f in */kelvora|*/kelvora/*) [ -e "$f" ] && { echo "left behind: $f" >&2; left=1; } ;; esac
        done < "$out/files"
        [ "$left" = 0 ]
    fi
fi
echo "package checks: $(( SECONDS - start )) s"
