#!/usr/bin/env bash
# ImageMagick's tables of its filter functions (x, weight from 0 to the
# support in steps of 0.01), printed with 17 digits, for the kernels that
# compute the same functions: Triangle, Hermite (2t^3 - 3t^2 + 1), Quadratic
# (the quadratic B-spline), Spline (the cubic B-spline), Lanczos (3 lobes,
# through ImageMagick's fast sinc approximation) and Mitchell.
# Needs imagemagick-6.q16 (convert-im6.q16).
set -euo pipefail
cd "$(dirname "$0")"
for entry in 1:Triangle 2:Hermite 3:Quadratic 4:Spline 5:Lanczos 6:Mitchell; do
  code=${entry%%:*}
  name=${entry#*:}
  convert-im6.q16 -precision 17 -size 1x1 xc: -filter "$name" -define filter:verbose=1 \
    -resize 2x2 null: > "filter_${code}_${name}.txt"
done
