#!/usr/bin/env bash
# need.sh GOAL: installs the Debian packages that GOAL needs and this machine lacks (apt-get, as root or through
# sudo); where it cannot, one line names the packages and the command, and the exit status says so.
#   run    CMake, a C++ compiler, CLI11, pugixml, Nettle with pkg-config, yaml-cpp, libzip and libclang: the
#          programs and the kit's tools
#   test   run's, and GoogleTest, rsvg-convert and Chromium: the whole suite
#   bench  gnuplot, valgrind and GNU time: make bench
#   ci     test's, and clang with its libFuzzer runtime: .ci/run
set -uo pipefail
goal=${1:?usage: need.sh run|test|bench|ci}

missing=()
want() { eval "$1" >/dev/null 2>&1 || missing+=("$2"); }
fuzzer_runtime() { ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a; }
case $goal in
  run|test|ci)
    want "command -v cmake" cmake
    want "command -v g++" g++
    want "test -f /usr/include/CLI/CLI.hpp" libcli11-dev
    want "test -f /usr/include/pugixml.hpp" libpugixml-dev
    want "command -v pkg-config" pkg-config
    want "test -f /usr/include/nettle/sha2.h" nettle-dev
    want "test -f /usr/include/yaml-cpp/yaml.h" libyaml-cpp-dev
    want "test -f /usr/include/zip.h" libzip-dev
    want "ls /usr/lib/llvm-*/include/clang-c/Index.h" libclang-dev ;;&
  test|ci)
    want "test -f /usr/include/gtest/gtest.h" libgtest-dev
    want "command -v rsvg-convert" librsvg2-bin
    want "command -v chromium" chromium ;;&
  ci)
    want "command -v clang++" clang
    want fuzzer_runtime libclang-rt-dev ;;
  bench)
    want "command -v gnuplot" gnuplot-nox
    want "command -v valgrind" valgrind
    want "test -x /usr/bin/time" time ;;
  run|test) ;;
  *) echo "need.sh: unknown goal '$goal' (run, test, bench or ci)" >&2; exit 2 ;;
esac
[ ${#missing[@]} -eq 0 ] && exit 0

command="apt-get install -y --no-install-recommends ${missing[*]}"
sudo=
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then sudo=sudo; else sudo=none; fi
fi
if ! command -v apt-get >/dev/null || [ "$sudo" = none ]; then
  echo "make $goal needs ${missing[*]}: run '$( [ "$(id -u)" -ne 0 ] && echo "sudo " )$command' (no apt-get or no permission here)" >&2
  exit 1
fi
echo "installing ${missing[*]} for make $goal" >&2
export DEBIAN_FRONTEND=noninteractive
if ! { $sudo apt-get update -q && $sudo $command -q; } >/tmp/need-apt.$$.log 2>&1; then
  tail -n 20 /tmp/need-apt.$$.log >&2
  rm -f /tmp/need-apt.$$.log
  echo "make $goal needs ${missing[*]}: '$command' failed (above)" >&2
  exit 1
fi
rm -f /tmp/need-apt.$$.log
