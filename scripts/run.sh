#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Sonvira and starts the editor. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build ui
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSONVIRA_UI=ON -DSONVIRA_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
exec build/release/src/ui/sonvira "$@"
