#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the application icon's PNG sizes from sonvira.svg (needs rsvg-convert, librsvg2-bin).
# Run from this folder after changing the picture; the PNG files are committed.
set -euo pipefail
for n in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${n}x${n}/apps"
  rsvg-convert -w "$n" -h "$n" sonvira.svg -o "hicolor/${n}x${n}/apps/sonvira.png"
done
