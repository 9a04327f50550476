#!/usr/bin/env bash
# Installs what a fresh machine lacks (Debian packages, the ROOT wheel in a
# virtual environment inside the checkout) and builds the project once.
# Safe to run again: each step is skipped when its result is already there.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$top"

ROOT_VERSION="0.1a12"          # ROOT 6.40.00 as packaged on PyPI
CLANG_FORMAT_VERSION="20.1.8"  # the formatter the house style is checked with
BUILD_DIR="${BUILD_DIR:-$top/build}"
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"

packages=(g++ cmake ninja-build ccache libgtest-dev libgmock-dev python3-venv strace)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi

python=python3
if [ ! -x .venv/bin/python ]; then
  echo "setup: creating .venv"
  "$python" -m venv .venv
fi
if ! .venv/bin/python -c "import importlib.metadata as m; assert m.version('root') == '$ROOT_VERSION'" 2>/dev/null; then
  echo "setup: installing ROOT $ROOT_VERSION from PyPI"
  .venv/bin/pip install -q --disable-pip-version-check "ROOT==$ROOT_VERSION"
fi
if [ "$(.venv/bin/clang-format --version 2>/dev/null | awk '{print $NF}')" != "$CLANG_FORMAT_VERSION" ]; then
  echo "setup: installing clang-format $CLANG_FORMAT_VERSION from PyPI"
  .venv/bin/pip install -q --disable-pip-version-check "clang-format==$CLANG_FORMAT_VERSION"
fi

# The wheel's CMake targets and root-config point at a 'mock_site_packages'
# folder of the machine that built it; point both at the real site-packages.
site="$(.venv/bin/python -c 'import sysconfig; print(sysconfig.get_paths()["platlib"])')"
ln -sfn "$(basename "$site")" "$(dirname "$site")/mock_site_packages"
ln -sfn .. "$site/ROOT/mock_site_packages"
echo "$site/ROOT" > .venv/rootsys

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
      -DROOT_DIR="$site/ROOT/cmake" ${CMAKE_EXTRA_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
