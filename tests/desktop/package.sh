#!/usr/bin/env bash
# Builds the Debian package with CPack, checks what it holds, installs it with dpkg into a scratch
# root (its own dpkg database, so that builds running side by side never touch the machine's),
# runs both programs from there and removes it again.
# usage: package.sh BUILD_DIR OUTDIR VERSION
set -euo pipefail
build=$(realpath "$1") out=$(realpath -m "$2") version=$3
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$out" && mkdir -p "$out"
cd "$out"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out/pkg" >cpack.log 2>&1 || { cat cpack.log; fail "cpack failed"; }
deb=$(ls pkg/*.deb)
[[ $(dpkg-deb -f "$deb" Package) == sonvira ]] || fail "the package is not named sonvira"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6multimedia6 libstdc++6 qt6-qpa-plugins; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >contents.txt
expected=(/usr/bin/sonvira /usr/bin/sonvira-cli /usr/share/sonvira/index.htm
  /usr/share/applications/sonvira.desktop /usr/share/metainfo/org.sonvira.Sonvira.metainfo.xml
  /usr/share/man/man1/sonvira.1 /usr/share/man/man1/sonvira-cli.1
  /usr/share/bash-completion/completions/sonvira-cli /usr/share/icons/hicolor/scalable/apps/sonvira.svg)
for size in 16 22 24 32 48 64 128 256; do expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/sonvira.png"); done
for f in "${expected[@]}"; do grep -qx "$f" contents.txt || fail "the package lacks $f"; done

# A scratch root: dpkg needs only its database folders there. The programs run on the
# machine's own libraries, which the package's Depends name.
root=$out/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
force=--force-depends
[[ $(id -u) -eq 0 ]] || force+=,not-root
dpkg --root="$root" $force -i "$deb" >dpkg-install.log 2>&1 || { cat dpkg-install.log; fail "dpkg -i failed"; }
dpkg --root="$root" -s sonvira | grep -qx 'Status: install ok installed' || fail "dpkg does not list sonvira as installed"

[[ $("$root/usr/bin/sonvira-cli" --version) == "sonvira-cli $version" ]] || fail "sonvira-cli --version from the package"
"$root/usr/bin/sonvira" --help >help.txt </dev/null || fail "sonvira --help from the package failed"
grep -q '^usage: sonvira \[FILE\]' help.txt || fail "sonvira --help from the package printed no usage"
[[ $("$root/usr/bin/sonvira" --version) == "sonvira $version" ]] || fail "sonvira --version from the package"

dpkg --root="$root" $force -r sonvira >dpkg-remove.log 2>&1 || { cat dpkg-remove.log; fail "dpkg -r failed"; }
for f in "${expected[@]}"; do [[ ! -e $root$f ]] || fail "$f is left after dpkg -r"; done
echo "package $deb: built, installed, run and removed"
