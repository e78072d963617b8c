#!/usr/bin/env bash
# ImageMagick's single-threaded -rotate 30 of a raw 2048 x 2048 RGBA image,
# as speed context for the Rotate30Rgb2048 case of bench/ShearBench
# (ImageMagick turns by its own shears and crops differently).
# Needs imagemagick-6.q16 (convert-im6.q16).
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert-im6.q16 -size 2048x2048 gradient:red-blue -alpha set -depth 8 "rgba:$work/in.rgba"
start=$(date +%s.%N)
convert-im6.q16 -limit thread 1 -size 2048x2048 -depth 8 "rgba:$work/in.rgba" \
  -background none -rotate 30 "rgba:$work/out.rgba"
end=$(date +%s.%N)
printf '%-40s %8.3f s\n' "rgba 2048x2048 -rotate 30" "$(echo "$end - $start" | bc)"
