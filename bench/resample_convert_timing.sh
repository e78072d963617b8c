#!/usr/bin/env bash
# ImageMagick's single-threaded resize of raw 4096 x 1024 gray and RGB input
# with Mitchell and Lanczos at x0.5, x0.3 and x2, and the 4000 x 3000 RGB to
# 400 x 300 shrink, as speed context for bench/ResampleBench (ImageMagick
# centres pixels and normalises weights, so its output differs).
# Needs imagemagick-6.q16 (convert-im6.q16).
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert-im6.q16 -size 4096x1024 gradient: -depth 8 "gray:$work/in.gray"
convert-im6.q16 -size 4096x1024 gradient:red-blue -depth 8 "rgb:$work/in.rgb"
convert-im6.q16 -size 4000x3000 gradient:red-blue -depth 8 "rgb:$work/big.rgb"
run() {  # label, arguments...
  local label=$1
  shift
  local start end
  start=$(date +%s.%N)
  convert-im6.q16 -limit thread 1 "$@"
  end=$(date +%s.%N)
  printf '%-40s %8.3f s\n' "$label" "$(echo "$end - $start" | bc)"
}
for filter in Mitchell Lanczos; do
  for scale in 50% 30% 200%; do
    run "gray 4096x1024 $filter $scale" -size 4096x1024 -depth 8 "gray:$work/in.gray" \
      -filter "$filter" -resize "$scale" "gray:$work/out"
    run "rgb 4096x1024 $filter $scale" -size 4096x1024 -depth 8 "rgb:$work/in.rgb" \
      -filter "$filter" -resize "$scale" "rgb:$work/out"
  done
done
run "rgb 4000x3000 to 400x300 Mitchell" -size 4000x3000 -depth 8 "rgb:$work/big.rgb" \
  -filter Mitchell -resize 400x300 "rgb:$work/out"
