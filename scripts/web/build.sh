#!/usr/bin/env bash
# Builds the page: index.html, vexmoor.js and vexmoor.wasm, the icons, the web
# manifest and the link preview in one folder that any static web server can
# serve as it is.
# Usage: scripts/web/build.sh [--site-url URL] [SITE_DIR [TREE_DIR]]
#   SITE_DIR  the folder written (default: ./build/web): a new or empty one,
#             or one this script wrote (it lists its files in .vexmoor-site);
#             only the page's files are replaced, nothing else there is
#             touched. Any other folder is refused (exit 2).
#   TREE_DIR  the CMake build tree (default: SITE_DIR-tree)
#   --site-url URL  the address the folder will be served from (http:// or
#             https://); the page's link preview (og:url, og:image) and its
#             canonical link are written from it, and left out without one.
#             VEXMOOR_SITE_URL=URL does the same (the release's build).
# VEXMOOR_HEADLESS=PATH takes the preview's frame from that native headless
# runner; VEXMOOR_NATIVE_TREE=DIR, a configured native tree, brings its
# runner up to date and takes it; without either the tree builds its own.
set -euo pipefail
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
site_url=${VEXMOOR_SITE_URL:-}
folders=()
while [ $# -gt 0 ]; do
  case $1 in
    --site-url) [ $# -ge 2 ] || { echo "web build: --site-url needs the page's address (see --help)" >&2; exit 2; }
      site_url=$2; shift 2 ;;
    --site-url=*) site_url=${1#*=}; shift ;;
    *) folders+=("$1"); shift ;;
  esac
done
set -- ${folders[@]+"${folders[@]}"}
if [ $# -gt 2 ] || { [ $# -gt 0 ] && [ "${1:0:1}" = - ]; } || { [ $# -gt 1 ] && [ "${2:0:1}" = - ]; }; then
  echo "web build: takes at most two folders, SITE_DIR and TREE_DIR (see --help)" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/../.." && pwd)
# The form platform/web/page_links.py takes (it checks again when it writes).
address='^https?://[A-Za-z0-9.-]+(:[0-9]{1,5})?(/[A-Za-z0-9._~%!$()*+,;=:@/-]*)?$'
if [ -n "$site_url" ] && ! [[ "$site_url" =~ $address ]]; then
  echo "web build: --site-url '$site_url' is not a page address (http:// or https://, a host and a path)" >&2
  exit 2
fi
site=${1:-$top/build/web}
tree=${2:-$site-tree}

# The folder the page goes into, checked before any work: new, empty, or
# one this script wrote, whose manifest lists the files it may replace.
# shellcheck source=../manifest.sh
. "$top/scripts/manifest.sh"
manifest=.vexmoor-site
manifest_head="# the files scripts/web/build.sh wrote here: it replaces only these"
page_files=(index.html vexmoor.js vexmoor.wasm favicon.ico preview.png icon-180.png icon-192.png icon-512.png
  manifest.webmanifest)
# What a page held before this script kept a manifest.
unlisted_page_files=(index.html vexmoor.js vexmoor.wasm favicon.ico preview.png)
refuse_site() {
  echo "web build: $site $* (a new folder, an empty one or an earlier page's is written)" >&2
  exit 2
}
listed=()
if [ -e "$site" ] || [ -L "$site" ]; then
  [ -d "$site" ] || refuse_site "is not a folder"
  # A page of this script before it kept a manifest holds the page's
  # files and nothing else.
  if [ ! -e "$site/$manifest" ] && [ "$(ls -A -- "$site" | LC_ALL=C sort | tr '\n' ' ')" = \
    "$(printf '%s\n' "${unlisted_page_files[@]}" | LC_ALL=C sort | tr '\n' ' ')" ]; then
    listed=("${unlisted_page_files[@]}")
  elif [ -n "$(ls -A -- "$site")" ]; then
    status=0
    manifest_read "$site" "$manifest" "$manifest_head" || status=$?
    [ "$status" != 1 ] ||
      refuse_site "holds files that are not a page this script wrote (no $manifest): it is left alone"
    [ "$status" != 2 ] || refuse_site "has a $manifest that lists '$manifest_bad'"
    listed=("${manifest_names[@]}")
  fi
fi
if ! command -v emcmake >/dev/null && [ "$(id -u)" -eq 0 ]; then
  "$top/scripts/install-deps.sh" web >&2
fi
command -v emcmake >/dev/null || { echo "web build: emcmake not found (scripts/install-deps.sh web, as root)" >&2; exit 1; }
if [ -z "${VEXMOOR_HEADLESS:-}" ] && [ -f "${VEXMOOR_NATIVE_TREE:-}/build.ninja" ]; then
  cmake --build "$VEXMOOR_NATIVE_TREE" -j "$(nproc)" --target vexmoor-headless
  VEXMOOR_HEADLESS=$(cd "$VEXMOOR_NATIVE_TREE" && pwd)/tools/headless/vexmoor-headless
fi
# Debian's emscripten runs its JavaScript tools with node, which must find
# Debian's node modules (acorn) even when another node comes first.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
# The tree builds the page into a folder of its own; only then are its
# files copied into SITE_DIR.
emcmake cmake -S "$top" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DVEXMOOR_WEB_DIR="$tree/site" -DVEXMOOR_HEADLESS="${VEXMOOR_HEADLESS:-}" -DVEXMOOR_SITE_URL="$site_url" 2>&1 >/dev/null | { grep -v '^configure: ' >&2 || true; }
cmake --build "$tree" -j "$(nproc)"
for name in "${page_files[@]}"; do
  [ -f "$tree/site/$name" ] || { echo "web build: the build made no $name" >&2; exit 1; }
done

# Into SITE_DIR: the manifest lists the old files and the new first, so
# that an interruption leaves no file of ours unlisted; each file is copied
# beside its name and renamed over it; then files of an earlier page that
# this one has not go, and the manifest lists this page's.
mkdir -p "$site"
site=$(cd "$site" && pwd)
temp=$site/.vexmoor-site.new.$$
trap 'rm -f "$temp"' EXIT
manifest_write "$temp" "$site/$manifest" "$manifest_head" "${listed[@]}" "${page_files[@]}"
for name in "${page_files[@]}"; do
  cp "$tree/site/$name" "$temp"
  mv -fT "$temp" "$site/$name"
done
for name in "${listed[@]}"; do
  [[ " ${page_files[*]} " == *" $name "* ]] || [ -d "$site/$name" ] || rm -f -- "$site/$name"
done
manifest_write "$temp" "$site/$manifest" "$manifest_head" "${page_files[@]}"
