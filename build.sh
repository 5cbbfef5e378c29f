#!/usr/bin/env bash
# One command for a fresh Debian machine (as root):
#   ./build.sh sample   install what is missing, build, run the sample script
#   ./build.sh test     the same, then every test in the normal and the ASan/UBSan builds, and the
#                       memory-exhaustion tests (label "exhaustion") in the release build
set -euo pipefail
cd "$(dirname "$0")"

packages=(g++-multilib bison cmake ninja-build googletest binutils-powerpc-linux-gnu qemu-user clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

jobs=$(nproc)
build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

mode=${1:-sample}
build default
case "$mode" in
  sample)
    if [ -x build/default/host/vqrun ]; then
      build/default/host/vqrun examples/hello.vqs
    else
      ctest --preset default
    fi
    ;;
  test)
    ctest --preset default
    build asan
    ctest --preset asan
    build release
    ctest --preset release
    ;;
  *) echo "usage: $0 [sample|test]" >&2; exit 2 ;;
esac
