#!/usr/bin/env bash
# Builds the Debian package from an optimised, hardened tree and checks it: the
# desktop entries and the AppStream metadata validate, lintian finds no error,
# the package holds every file of packaging/expected-files, and an install into
# a DESTDIR holds exactly the package's files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build-package"
# Debian's hardening flags without its -g: the package is stripped anyway.
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS | sed 's/ -g / /') $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/sorvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(echo "$build"/sorvane_*.deb)
echo "package: $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/stage" cmake --install "$build" >/dev/null

failed=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failed=1; fi
}
check "desktop entries validate" \
  desktop-file-validate "$work/stage/usr/share/applications/sorvane.desktop" \
  "$work/stage/usr/share/sorvane/sorvane-autostart.desktop"
# The component is named after its desktop entry, sorvane.desktop; the
# project has no domain of its own for a reverse-DNS name.
check "AppStream metadata validates" \
  appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info \
  "$work/stage/usr/share/metainfo/sorvane.metainfo.xml"
check "lintian finds no error" lintian --fail-on error "$deb"

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|' | sort >"$work/package"
(cd "$work/stage" && find . ! -type d | sed 's|^\.||' | sort) >"$work/installed"
check "the package holds the expected files" \
  diff <(sort "$root/packaging/expected-files") <(comm -12 <(sort "$root/packaging/expected-files") "$work/package")
check "a DESTDIR install holds the package's files" diff "$work/package" "$work/installed"
exit $failed
