#!/usr/bin/env bash
# tools/pictures.sh BUILD_DIR OUT_DIR: the picture of each bundled example's first case, drawn by explain and
# rendered to PNG by rsvg-convert (installed from Debian's librsvg2-bin when missing).
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: tools/pictures.sh BUILD_DIR OUT_DIR" >&2
    exit 2
fi
build=$1
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
explain=$build/tools/explain

if [ ! -x "$explain" ]; then
    echo "pictures: $explain is missing; build first (make build)" >&2
    exit 1
fi
if ! command -v rsvg-convert > /dev/null; then
    echo "pictures: rsvg-convert is missing; installing librsvg2-bin" >&2
    sudo=
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends librsvg2-bin > /dev/null
fi

mkdir -p "$out"
for program in exitorder linestrike sweeptour; do
    "$explain" "$program" "$root/examples/$program.in" --svg "$out/$program.svg" > /dev/null
    rsvg-convert "$out/$program.svg" -o "$out/$program.png"
    echo "pictures: $out/$program.svg, $out/$program.png"
done
