#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages with CPack, checks what each holds and what lintian says of it,
# installs them with dpkg into a scratch root (its own dpkg database, so that builds running side
# by side never touch the machine's), runs both programs from there and removes them again.
# usage: package.sh BUILD_DIR OUTDIR VERSION [SOURCE_DIR]
set -euo pipefail
build=$(realpath "$1") out=$(realpath -m "$2") version=$3 src=${4:+$(realpath "$4")}
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps dpkg-parsechangelog lintian; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$out" && mkdir -p "$out"
cd "$out"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out/pkg" >cpack.log 2>&1 || { cat cpack.log; fail "cpack failed"; }
window=pkg/sonvira_${version}_$(dpkg --print-architecture).deb
cli=pkg/sonvira-cli_${version}_$(dpkg --print-architecture).deb
[[ -f $window && -f $cli ]] || fail "cpack made $(ls pkg/*.deb), not $window and $cli"
for deb in "$window" "$cli"; do
  [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "$deb: the version is not $version"
  [[ $(dpkg-deb -f "$deb" Maintainer) != *example.* ]] || fail "$deb: the maintainer is a placeholder"
done
[[ -z $src || $(dpkg-parsechangelog -l "$src/debian/changelog" -S Version) == "$version" ]] ||
  fail "debian/changelog's last entry is not version $version"

depends=$(dpkg-deb -f "$window" Depends)
for lib in libqt6widgets6 libqt6multimedia6 libstdc++6 qt6-qpa-plugins libqt6svg6; do
  [[ $depends == *"$lib"* ]] || fail "sonvira's Depends lacks $lib: $depends"
done
[[ $(dpkg-deb -f "$window" Recommends) == *qt6-translations-l10n* ]] || fail "sonvira does not recommend qt6-translations-l10n"
# The command line needs no display: nothing of Qt, FFmpeg or GStreamer.
cli_depends=$(dpkg-deb -f "$cli" Depends)
[[ $cli_depends == *libstdc++6* ]] || fail "sonvira-cli's Depends lacks libstdc++6: $cli_depends"
[[ ! $cli_depends =~ qt6|libav|gstreamer ]] || fail "sonvira-cli depends on window libraries: $cli_depends"

# contents PACKAGE.deb: its files, one absolute path a line
contents() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./|/|'; }
window_files=(/usr/bin/sonvira /usr/share/sonvira/index.htm /usr/share/sonvira/index.de.htm
  /usr/share/sonvira/screenshot.png /usr/share/sonvira/spectrogram.png
  /usr/share/applications/org.sonvira.Sonvira.desktop /usr/share/metainfo/org.sonvira.Sonvira.metainfo.xml
  /usr/share/man/man1/sonvira.1.gz /usr/share/icons/hicolor/scalable/apps/sonvira.svg
  /usr/share/doc/sonvira/copyright /usr/share/doc/sonvira/changelog.gz)
for size in 16 22 24 32 48 64 128 256; do window_files+=("/usr/share/icons/hicolor/${size}x${size}/apps/sonvira.png"); done
cli_files=(/usr/bin/sonvira-cli /usr/share/man/man1/sonvira-cli.1.gz
  /usr/share/bash-completion/completions/sonvira-cli
  /usr/share/doc/sonvira-cli/copyright /usr/share/doc/sonvira-cli/changelog.gz)
contents "$window" >window.txt
contents "$cli" >cli.txt
for f in "${window_files[@]}"; do grep -qx "$f" window.txt || fail "sonvira lacks $f"; done
for f in "${cli_files[@]}"; do grep -qx "$f" cli.txt || fail "sonvira-cli lacks $f"; done
grep -q sonvira-cli window.txt && fail "sonvira holds files of sonvira-cli: $(grep sonvira-cli window.txt)"

# Lintian as a distribution's archive runs it, pedantic included: no error and no warning.
for deb in "$window" "$cli"; do
  lintian -EviIL +pedantic "$deb" >"$(basename "$deb").lintian" 2>&1 || true
  if grep -E '^[EW]: ' "$(basename "$deb").lintian"; then fail "lintian: errors or warnings for $deb"; fi
done

# A scratch root: dpkg needs only its database folders there. The programs run on the
# machine's own libraries, which the package's Depends name.
root=$out/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
force=--force-depends
[[ $(id -u) -eq 0 ]] || force+=,not-root
dpkg --root="$root" $force -i "$window" "$cli" >dpkg-install.log 2>&1 || { cat dpkg-install.log; fail "dpkg -i failed"; }
for p in sonvira sonvira-cli; do
  dpkg --root="$root" -s $p | grep -qx 'Status: install ok installed' || fail "dpkg does not list $p as installed"
done

[[ $("$root/usr/bin/sonvira-cli" --version | head -1) == "sonvira-cli $version" ]] || fail "sonvira-cli --version from the package"
"$root/usr/bin/sonvira" --help >help.txt </dev/null || fail "sonvira --help from the package failed"
grep -q '^usage: sonvira \[FILE\]' help.txt || fail "sonvira --help from the package printed no usage"
[[ $("$root/usr/bin/sonvira" --version | head -1) == "sonvira $version" ]] || fail "sonvira --version from the package"

dpkg --root="$root" $force --purge sonvira sonvira-cli >dpkg-remove.log 2>&1 || { cat dpkg-remove.log; fail "dpkg --purge failed"; }
for f in "${window_files[@]}" "${cli_files[@]}"; do [[ ! -e $root$f ]] || fail "$f is left after dpkg --purge"; done
echo "packages $window and $cli: built, linted, installed, run and purged"
