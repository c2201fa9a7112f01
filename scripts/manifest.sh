# Sourced by the scripts that write into a folder they may write again
# (scripts/web/build.sh, scripts/release.sh): the folder's manifest lists
# the files the script wrote there, one name a line after a heading line
# of its own, and the script replaces or removes only those.

# manifest_read DIR FILE HEADING: the names into the array manifest_names;
# status 1 when DIR holds no such manifest, 2 when it lists what is not a
# plain name in DIR (that name in manifest_bad).
manifest_read() {
  manifest_names=()
  manifest_bad=
  [ -f "$1/$2" ] && [ "$(head -1 -- "$1/$2")" = "$3" ] || return 1
  local name
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    case $name in */* | . | .. | "$2") manifest_bad=$name; return 2 ;; esac
    manifest_names+=("$name")
  done < <(tail -n +2 -- "$1/$2")
}

# manifest_write TEMP TARGET HEADING NAME...: the heading and the names,
# sorted once each, written to TEMP and renamed over TARGET.
manifest_write() {
  local temp=$1 target=$2 heading=$3
  shift 3
  { echo "$heading"; printf '%s\n' "$@" | LC_ALL=C sort -u; } >"$temp"
  chmod 644 "$temp"
  mv -fT "$temp" "$target"
}
