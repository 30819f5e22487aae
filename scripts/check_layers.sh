#!/usr/bin/env bash
# Refuses an #include that points against the modules' dependency direction.
# Each line of scripts/layers.txt names a module and the modules it may use.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
declare -A allowed
while IFS=: read -r module deps; do
  [[ -z "$module" || "$module" == \#* ]] && continue
  allowed[$module]=" $module $deps "
done < scripts/layers.txt
for dir in src/*/; do
  module=$(basename "$dir")
  if [[ -z "${allowed[$module]+x}" ]]; then
    echo "src/$module is not listed in scripts/layers.txt"
    status=1
    continue
  fi
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's/.*#include "([a-z_0-9]+)\/.*/\1/' <<<"$line")
    [[ "$target" == "support" && ( "$file" == *_test.cc || "$file" == *_test_fixture.h ) ]] && continue
    if [[ "${allowed[$module]}" != *" $target "* ]]; then
      echo "$file includes $target/, which $module may not use"
      status=1
    fi
  done < <(grep -HE '^#include "[a-z_0-9]+/' "$dir"*.h "$dir"*.cc 2>/dev/null || true)
done
[[ $status -eq 0 ]] && echo "layers: every include points down"
exit $status
