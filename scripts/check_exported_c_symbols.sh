#!/usr/bin/env bash
# Fails when the module defines a C symbol that one of the given libraries
# also defines: a host linking both would get one of the two at random.
#   check_exported_c_symbols.sh MODULE.so LIBRARY.so...
set -euo pipefail
module=$1
shift
ours=$(nm -D --defined-only "$module" | awk '{print $NF}' | { grep -v '^_Z' || true; } | sort -u)
theirs=$(nm -D --defined-only "$@" 2>/dev/null | awk 'NF >= 3 {print $NF}' | sed 's/@.*//' | sort -u)
clash=$(comm -12 <(printf '%s\n' "$ours") <(printf '%s\n' "$theirs") | grep -v '^$' || true)
if [ -n "$clash" ]; then
  echo "C symbols defined here and in a dependency:"
  echo "$clash"
  exit 1
fi
