#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package as a user would (dpkg-buildpackage), checks it with lintian and
# appstreamcli, installs it with apt on this machine, and runs the installed program from
# /usr/bin: --version, and one-shot changes on a private Xvfb in a sandbox home (the built-in
# set of BMP pictures through the lowercase command, and an archive set, which needs the
# private archive library where the package put it), and a running Vorelt ended by vorelt.
# Exits non-zero on any failure.
#   VORELT_PACKAGE_DIR  where the source copy is built and the .deb lands
#                       (default ${TMPDIR:-/tmp}/vorelt-package-<uid>; a fixed folder lets
#                       ccache, when installed, reuse the last build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${VORELT_PACKAGE_DIR:-${TMPDIR:-/tmp}/vorelt-package-$(id -u)}
started=$(date +%s)
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo

fail() { echo "package-check: $*" >&2; exit 1; }
step() { echo "package-check: $* ($(($(date +%s) - started)) s)"; }

# One version everywhere: the build, the package, the software centre's release list.
version=$(sed -n 's/^project(Vorelt VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
changelog=$(cd "$top" && dpkg-parsechangelog -S Version)
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$top/resources/org.vorelt.Vorelt.metainfo.xml" | head -n 1)
[ "$changelog" = "$version" ] || fail "debian/changelog says $changelog, CMakeLists.txt $version"
[ "$release" = "$version" ] || fail "the metainfo's latest release is $release, CMakeLists.txt says $version"
appstreamcli validate --no-net "$top/resources/org.vorelt.Vorelt.metainfo.xml" >/dev/null \
    || fail "appstreamcli validate found problems in the metainfo"
desktop-file-validate "$top/resources/vorelt.desktop" | grep -v ': hint: ' && fail "desktop-file-validate found problems" || true

# A copy of the source (what git tracks, or would), so the build leaves the work tree alone.
mkdir -p "$work"
exec 9>"$work/.lock"
flock 9 # one package build at a time in this folder
src=$work/vorelt
rm -rf "$src" "$work"/vorelt_*
mkdir -p "$src"
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$top" && git ls-files -z -c -o --exclude-standard | while IFS= read -r -d '' f; do
        [ -e "$f" ] && printf '%s\0' "$f"
    done | xargs -0 cp --parents -t "$src")
else
    tar -C "$top" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$src" -xf -
fi

step "building the package"
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    # debhelper gives the build a home of its own, inside the build folder: keep the cache
    # where it is found outside.
    CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
    export CCACHE_DIR
fi
(cd "$src" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" \
    dpkg-buildpackage -b -us -uc >"$work/build.log" 2>&1) || {
    tail -n 60 "$work/build.log" >&2
    fail "dpkg-buildpackage failed (see $work/build.log)"
}
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb=$work/vorelt_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $deb"

step "lintian"
# Errors and warnings fail; informational tags are shown (each one kept is explained in
# debian/vorelt.lintian-overrides).
lintian --fail-on error,warning --display-info "$deb" | tee "$work/lintian.log" \
    || fail "lintian found errors or warnings"

step "installing with apt"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --reinstall \
    -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log" >&2; fail "apt could not install $deb"; }

step "checking the installed program"
[ "$(readlink /usr/bin/vorelt)" = Vorelt ] || fail "/usr/bin/vorelt is no link to Vorelt"
/usr/bin/vorelt --version | tee "$work/version.txt"
major=${version%%.*} minor=${version#*.}; minor=${minor%%.*}
grep -q "(Ver.$major.$minor)" "$work/version.txt" || fail "vorelt --version does not say $major.$minor"
runpath=$(readelf -d /usr/bin/Vorelt | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = "\$ORIGIN/../lib/$triplet/vorelt" ] || fail "RUNPATH is '$runpath'"
[ -f "/usr/lib/$triplet/vorelt/libunlha32.so" ] || fail "no /usr/lib/$triplet/vorelt/libunlha32.so"
for f in /usr/share/man/man1/vorelt.1.gz /usr/share/man/man1/Vorelt.1.gz /usr/share/man/ja/man1/vorelt.1.gz \
    /usr/share/bash-completion/completions/vorelt /usr/share/bash-completion/completions/Vorelt \
    /usr/share/zsh/vendor-completions/_vorelt /usr/share/fish/vendor_completions.d/vorelt.fish \
    /usr/share/metainfo/org.vorelt.Vorelt.metainfo.xml /usr/share/applications/vorelt.desktop; do
    [ -e "$f" ] || fail "the package did not install $f"
done

# A private X server and a sandbox home with a few pictures.
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/vorelt-package-run.XXXXXX")
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$sandbox"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$sandbox/display" >"$sandbox/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$sandbox/display" ] && break; sleep 0.1; done
[ -s "$sandbox/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(tr -dc '0-9' <"$sandbox/display")
export HOME=$sandbox/home XDG_CONFIG_HOME=$sandbox/home/.config XDG_DATA_HOME=$sandbox/home/.local/share
export XDG_CACHE_HOME=$sandbox/home/.cache XDG_RUNTIME_DIR=$sandbox/runtime VORELT_DESKTOP_BACKEND=x11
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP XDG_SESSION_TYPE WAYLAND_DISPLAY SWAYSOCK XDG_PICTURES_DIR
mkdir -p "$HOME/Pictures" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
convert -size 64x48 xc:'#2080c0' "BMP3:$HOME/Pictures/blue.bmp"
convert -size 64x48 xc:'#c08020' "BMP3:$HOME/Pictures/amber.bmp"

step "one-shot change through /usr/bin/vorelt"
/usr/bin/vorelt --next || fail "vorelt --next ended with $?"
# The lowercase command keeps its data under the program's one name.
grep -q '^Wallpaper=' "$XDG_DATA_HOME/Vorelt/WIN.INI" || fail "no wallpaper recorded in ~/.local/share/Vorelt/WIN.INI"
xprop -root _XROOTPMAP_ID | grep -q 'PIXMAP' || fail "the root window has no wallpaper pixmap"

step "one-shot change from an archive set (the private library)"
cp "$top/tests/unlha32/fixtures/lh5-level1.lzh" "$HOME/Pictures/pics.lzh"
mkdir -p "$XDG_CONFIG_HOME/Vorelt"
cat >"$XDG_CONFIG_HOME/Vorelt/Vorelt.ini" <<EOF
[FileSets]
NumSets=1
SetName1=Archive
SetSpec1=$HOME/Pictures/pics.lzh*.jpg
DefaultOrder1=1
CurrentSet=1
EOF
# The fixture's member is no real picture: the change refuses it, but only after the library
# extracted it, which the log tells.
QT_LOGGING_RULES="vorelt.*=true" /usr/bin/Vorelt --next >"$sandbox/archive.log" 2>&1 || true
# The member is extracted, then moved into the data folder's copies, and refused only there.
{ grep -q '\.from-set/[0-9]*[ab]/Sea View\.jpg' "$sandbox/archive.log" \
    && ! grep -q 'cannot copy' "$sandbox/archive.log"; } \
    || { cat "$sandbox/archive.log" >&2; fail "the installed program extracted nothing from the archive set"; }

step "both commands reach one running program"
/usr/bin/Vorelt >"$sandbox/running.log" 2>&1 &
running=$!
for _ in $(seq 1 100); do [ -S "$XDG_RUNTIME_DIR/Vorelt.socket" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/Vorelt.socket" ] || { kill $running; fail "the running program made no socket"; }
/usr/bin/vorelt --quit || { kill $running; fail "vorelt --quit ended with $?"; }
for _ in $(seq 1 100); do kill -0 $running 2>/dev/null || break; sleep 0.1; done
if kill -0 $running 2>/dev/null; then kill $running; fail "vorelt --quit did not end the running Vorelt"; fi

step "clean: $deb"
