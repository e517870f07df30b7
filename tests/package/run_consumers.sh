#!/usr/bin/env bash
# Installs the build into a temporary prefix, then configures, builds and
# runs two projects of their own against it: one that uses the toolkit only,
# and an exercise, which opens its window (DISPLAY must be set).
#   run_consumers.sh CMAKE BUILD_DIR PYTHON3 [cmake -D options for both]
set -euo pipefail
cmake=$1 build=$2 python=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/consumers.sh"
log=$work/log

step "$cmake" --install "$build" --prefix "$work/prefix"
consumers "$cmake" "$python" "$work/prefix" "$work" "$@"
echo "both projects built and ran against the installed package"
