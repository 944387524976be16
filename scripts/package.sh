#!/usr/bin/env bash
# Builds the Debian package from an optimised, hardened tree and checks it: the
# desktop entries and the AppStream metadata validate, lintian finds no error,
# the package holds every file of packaging/expected-files, all under /usr, and
# an install into a DESTDIR holds exactly the package's files. The tree keeps
# the prefix a plain build has (/usr/local): the package must still land under
# /usr, and `cmake --install` under the tree's own prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build-package"
app_id=example.sorvane.sorvane
# Debian's hardening flags without its -g: the package is stripped anyway.
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS | sed 's/ -g / /') $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
# The prefix is named only because a tree made before may have cached another.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr/local >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/sorvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(echo "$build"/sorvane_*.deb)
echo "package: $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/package"
DESTDIR="$work/stage" cmake --install "$build" >/dev/null

failed=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failed=1; fi
}
# Whether every line, or none, of file $2 names a file below folder $1; the
# lines that break it are shown.
all_below() { ! grep -v "^$1/" "$2"; }
none_below() { ! grep "^$1/" "$2"; }
check "desktop entries validate" \
  desktop-file-validate "$work/package/usr/share/applications/$app_id.desktop" \
  "$work/package/usr/share/sorvane/sorvane-autostart.desktop"
# appstreamcli reports the id as maybe not reverse-DNS, for a top-level domain
# it does not know (.example): a note, not a failure.
check "AppStream metadata validates" \
  appstreamcli validate --no-net "$work/package/usr/share/metainfo/$app_id.metainfo.xml"
check "lintian finds no error" lintian --fail-on error "$deb"

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|' | sort >"$work/package-files"
(cd "$work/stage" && find . ! -type d | sed 's|^\.||' | sort) >"$work/installed-files"
check "the package holds the expected files" \
  diff <(sort "$root/packaging/expected-files") <(comm -12 <(sort "$root/packaging/expected-files") "$work/package-files")
check "the package's files lie under /usr" all_below /usr "$work/package-files"
check "the package has no file under /usr/local" none_below /usr/local "$work/package-files"
check "the package's service runs /usr/bin/sorvane-cli" \
  grep -qx 'ExecStart=/usr/bin/sorvane-cli backup-all --quiet' "$work/package/usr/lib/systemd/user/sorvane-backup.service"
check "cmake --install keeps the tree's prefix /usr/local" all_below /usr/local "$work/installed-files"
check "a DESTDIR install holds the package's files" \
  diff "$work/package-files" <(sed 's|^/usr/local/|/usr/|' "$work/installed-files")
check "the installed service runs /usr/local/bin/sorvane-cli" \
  grep -qx 'ExecStart=/usr/local/bin/sorvane-cli backup-all --quiet' \
  "$work/stage/usr/local/lib/systemd/user/sorvane-backup.service"
exit $failed
