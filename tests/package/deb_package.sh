#!/usr/bin/env bash
# The Debian package of the build: made with cpack in a temporary folder,
# unpacked there with dpkg-deb -x (never installed), the two projects of
# their own built and run against the unpacked tree; and the package's
# declared dependencies must be the Debian packages that own the system
# libraries those projects link.
#   deb_package.sh CPACK CMAKE BUILD_DIR PYTHON3 [cmake -D options for both]
set -euo pipefail
cpack=$1 cmake=$2 build=$3 python=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/consumers.sh"
log=$work/log

step "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb"
debs=("$work"/deb/*.deb)
[ -f "${debs[0]}" ] || { echo "FAILED: cpack made no .deb"; exit 1; }
deb=${debs[0]}
expect "packages made" "${#debs[@]} $(basename "$deb")" \
  "1 field-viewer_$(dpkg-deb -f "$deb" Version)_$(dpkg --print-architecture).deb"
expect "package name" "$(dpkg-deb -f "$deb" Package)" field-viewer

step dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/field_viewer usr/lib/cmake/FieldViewer/FieldViewerConfig.cmake \
            usr/include/FieldViewer/viewer.h usr/lib/FieldViewer/libviewer.a; do
  [ -s "$work/root/$file" ] || { echo "FAILED: the package has no $file"; exit 1; }
done
[ -x "$work/root/usr/bin/field_viewer" ] || { echo "FAILED: usr/bin/field_viewer is not executable"; exit 1; }

consumers "$cmake" "$python" "$work/root/usr" "$work" "$@"

# The Debian package that owns a file, following symbolic links that no
# package owns (alternatives, such as libopenblas.so) until one does.
owner() {
  local path=$1 next found step
  for step in 1 2 3 4 5 6 7 8; do
    if found=$(dpkg-query --search "$path" 2>/dev/null); then
      # "package[:arch][, package[:arch]...]: path", after any diversion lines
      grep -v '^diversion' <<<"$found" | head -n 1 | sed 's/: \/.*//; s/, /\n/g' | sed 's/:.*//'
      return 0
    fi
    [ -L "$path" ] || break
    next=$(readlink "$path")
    [[ $next == /* ]] || next=$(dirname "$path")/$next
    path=$next
  done
  echo "FAILED: no Debian package owns $1" >&2
  return 1
}

# Every system library on the two projects' link lines (the unpacked
# package's own libraries aside), as the linker was handed them: by file, or
# by -l name, found where the linking compiler finds it.
linked=$(
  for line in "$work"/toolkit/CMakeFiles/*.dir/link.txt "$work"/exercise/CMakeFiles/*.dir/link.txt; do
    words=($(cat "$line"))
    for word in "${words[@]:1}"; do
      case $word in
        "$work"/*) ;;
        /*.so | /*.so.* | /*.a) echo "$word" ;;
        -l*) "${words[0]}" -print-file-name="lib${word#-l}.so" ;;
      esac
    done
  done | sort -u)
[ -n "$linked" ] || { echo "FAILED: no system library on the link lines"; exit 1; }

wanted=$(for file in $linked; do owner "$file" || exit 1; done | sort -u)
declared=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ *$//' | sed '/^$/d' | sort -u)
if [ "$declared" != "$wanted" ]; then
  echo "FAILED: the package's Depends are not the packages of the libraries it links"
  echo "declared: $(echo $declared)"
  echo "linked:   $(echo $wanted)"
  for file in $linked; do echo "  $file: $(owner "$file")"; done
  exit 1
fi
echo "field-viewer_*.deb unpacked; both projects built and ran against it; Depends: $(echo $declared)"
