#!/usr/bin/env bash
# The native tree's install rules: `cmake --install --strip` into a
# temporary DESTDIR puts the intro in games/ with its page in section 6,
# vexmoor-render in bin/ with its page in section 1, the menu entry (valid,
# with its window action), an icon of each size the theme has (each its
# size, drawn from the intro's icon art), the AppStream data (valid, with
# this build's version) and the copyright, whose licence is LICENSE's text.
# Usage: install_test.sh SOURCE_DIR NATIVE_BUILD_DIR   (the test suite runs it)
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
set -uo pipefail
[ $# = 2 ] || { echo "install_test.sh: takes SOURCE_DIR and NATIVE_BUILD_DIR (see --help)" >&2; exit 2; }
source_dir=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=../support/checks.sh
. "$source_dir/tests/support/checks.sh"

root=$work/root
if DESTDIR=$root cmake --install "$build" --prefix /usr --strip >"$work/install.log" 2>&1; then
  pass "cmake --install --strip"
else
  fail "cmake --install --strip:"
  tail -5 "$work/install.log" | sed 's/^/    /'
fi
grep -q 'Skipped' "$work/install.log" && fail "the built tree skipped: $(grep Skipped "$work/install.log")"

version=$(sed -n 's/^VERSION=//p' "$build/version.txt")
for file in usr/games/vexmoor usr/bin/vexmoor-render usr/share/man/man6/vexmoor.6 \
  usr/share/man/man1/vexmoor-render.1 usr/share/applications/vexmoor.desktop usr/share/doc/vexmoor/copyright \
  usr/share/metainfo/org.vexmoor.Intro.metainfo.xml; do
  [ -f "$root/$file" ] || fail "not installed: /$file"
done
file "$root/usr/games/vexmoor" | grep -q 'stripped' && ! file "$root/usr/games/vexmoor" | grep -q 'not stripped' &&
  pass "the intro is installed stripped" || fail "the intro is not stripped: $(file -b "$root/usr/games/vexmoor")"

# The icons: each the size its folder says, all from the one icon art (the
# 32x32 one is the art's pixels as they are).
sizes=
for size in 16 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/vexmoor.png
  got=$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' \
    "$icon" 2>/dev/null)
  [ "$got" = "${size}x${size}" ] && sizes+=" $size" || fail "icon ${size}x${size}: ${got:-missing}"
done
[ "$sizes" = " 16 32 48 64 128 256" ] && pass "icons:$sizes"
# Debian's python3 carries Debian's PIL (python3-pil), whatever comes first
# on PATH.
pil_python=python3
[ ! -x /usr/bin/python3 ] || pil_python=/usr/bin/python3
if "$pil_python" -c 'import PIL' 2>/dev/null; then
  "$pil_python" - "$source_dir/assets/art/icon.png" "$root/usr/share/icons/hicolor" <<'PY' && pass "the icons are the icon art, each pixel the nearest source pixel" || fail "an icon is not the icon art scaled to nearest pixels"
import sys
from PIL import Image
art = Image.open(sys.argv[1])
source = art.load()
for size in (16, 32, 48, 64, 128, 256):
    icon = Image.open("%s/%dx%d/apps/vexmoor.png" % (sys.argv[2], size, size))
    pixels = icon.load()
    for y in range(size):
        for x in range(size):
            if pixels[x, y] != source[x * art.width // size, y * art.height // size]:
                sys.exit("%dx%d differs at %d,%d" % (size, size, x, y))
    if icon.info.get("transparency") != 0:
        sys.exit("%dx%d: colour 0 is not transparent" % (size, size))
PY
else
  skip "the icons' pixels: python3-pil is not installed"
fi

entry=$root/usr/share/applications/vexmoor.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" >"$work/validate.log" 2>&1 && pass "desktop-file-validate: the menu entry" ||
    fail "desktop-file-validate: $(head -3 "$work/validate.log")"
else
  skip "desktop-file-validate is not installed"
fi
grep -qx 'Exec=vexmoor --window' "$entry" && grep -qx 'Categories=Game;Amusement;' "$entry" &&
  pass "the menu entry: a game, with an action for a window" || fail "the menu entry: $(grep -E '^(Exec|Categories)=' "$entry")"
metainfo=$root/usr/share/metainfo/org.vexmoor.Intro.metainfo.xml
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 && pass "appstreamcli validate: the metainfo" ||
    fail "appstreamcli validate: $(grep -E '^[EW]:' "$work/appstream.log" | head -3)"
else
  skip "appstreamcli is not installed"
fi
grep -qF "<release version=\"$version\"" "$metainfo" && pass "the metainfo's release is $version" ||
  fail "the metainfo does not name $version"

# The copyright's licence text is LICENSE's, line for line (Debian's
# form: indented by one blank, an empty line as " .").
copyright=$root/usr/share/doc/vexmoor/copyright
python3 - "$copyright" "$source_dir/LICENSE" <<'PY' &&
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
start = max(i for i, line in enumerate(lines) if line == "License: Expat") + 1
text = []
for line in lines[start:]:
    if not line.startswith(" "):
        break
    text.append("" if line == " ." else line[1:])
sys.exit(0 if "\n".join(text) + "\n" == open(sys.argv[2], encoding="utf-8").read() else 1)
PY
  pass "the copyright carries LICENSE's text" || fail "the copyright's licence text is not LICENSE's"

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all install checks passed"
