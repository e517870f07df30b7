#!/usr/bin/env bash
# Installs the build into a temporary prefix, then configures, builds and
# runs two projects of their own against it: one that uses the toolkit only,
# and an exercise, which opens its window (DISPLAY must be set).
#   run_consumers.sh CMAKE BUILD_DIR PYTHON3 [cmake -D options for both]
set -euo pipefail
cmake=$1 build=$2 python=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a command quietly; on failure shows what it printed and stops.
step() {
  if ! "$@" >"$work/log" 2>&1; then
    cat "$work/log"
    echo "FAILED: $*"
    exit 1
  fi
}

step "$cmake" --install "$build" --prefix "$work/prefix"
for project in toolkit exercise; do
  step "$cmake" -S "$here/$project" -B "$work/$project" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "$@"
  step "$cmake" --build "$work/$project" -j 4
done

# Prints the gray levels of a PNG, row by row, top row first.
levels() {
  "$python" -c 'import sys; from PIL import Image
image = Image.open(sys.argv[1]).convert("L")
w, h = image.size
print("\n".join(" ".join(str(image.getpixel((x, y))) for x in range(w)) for y in range(h)))' "$1"
}

expect() {  # expect WHAT GOT WANTED
  if [ "$2" != "$3" ]; then
    printf 'FAILED: %s\n got:    %s\n wanted: %s\n' "$1" "$2" "$3"
    exit 1
  fi
}

cd "$work/toolkit"
expect "toolkit consumer's output" "$(./toolkit_consumer)" " Writing out PNG file ramp.png
 Error value: 0
eigenvalues 1 3"
expect "toolkit consumer's ramp.png" "$(levels ramp.png)" "0 85 170 255"

cd "$work/exercise"
status=0
output=$(timeout 60 ./exercise_consumer) || status=$?
expect "exercise's exit status" "$status" 0
expect "exercise's output" "$output" " Writing out PNG file steps.png
 exercise took 5 steps"
expect "exercise's steps.png" "$(levels steps.png)" "0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0
255 255 255 255 255 0 0 0"
echo "both projects built and ran against the installed package"
