#!/usr/bin/env bash
# tools/pictures.sh BUILD_DIR OUT_DIR: the picture of one case of each bundled example, drawn by explain and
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
# The case that shows most: exitorder's K = 3 of the three items, sweeptour's points that share a position.
for pick in exitorder:2 linestrike:1 sweeptour:2; do
    program=${pick%:*}
    "$explain" "$program" "$root/examples/$program.in" --case "${pick#*:}" --svg "$out/$program.svg" > /dev/null
    rsvg-convert "$out/$program.svg" -o "$out/$program.png"
    echo "pictures: $out/$program.svg, $out/$program.png"
done
