#!/usr/bin/env bash
# Compares the Lua reader (ParseFile) with the game's own Lua and with a
# JavaScript Lua parser on saved-variables files of 1, 10 and 50 MB, in one
# interleaved run, and prints a Markdown table for docs/performance.md.
#
#   bench/luav_compare.sh BUILD_DIR INPUTS_DIR
#
# BUILD_DIR holds the built bench/luav_bench; generated files and the npm
# package go below it, never into the source tree. INPUTS_DIR is the shared
# benchmark inputs folder (gen_savedvars.py and load_sv.lua).
# Needs lua5.1, luajit, node and npm, and GNU time at /usr/bin/time.
set -euo pipefail

build=${1:?usage: luav_compare.sh BUILD_DIR INPUTS_DIR}
inputs=${2:?usage: luav_compare.sh BUILD_DIR INPUTS_DIR}
bench=$build/bench/luav_bench
data=$build/bench-data
node_dir=$build/bench-node
mkdir -p "$data" "$node_dir"

if [[ ! -f $data/sv_50mb.lua ]]; then
  python3 "$inputs/gen_savedvars.py" --dir "$data" >&2
fi
if [[ ! -d $node_dir/node_modules/luaparse ]]; then
  npm install --prefix "$node_dir" --no-save --no-audit --no-fund luaparse >&2
fi

cat > "$node_dir/parse.js" <<'JS'
// Parse only (no evaluation), the way an editor tool reads Lua.
const fs = require('fs');
const luaparse = require('luaparse');
const text = fs.readFileSync(process.argv[2], 'latin1');
const t0 = process.hrtime.bigint();
luaparse.parse(text, { comments: false, locations: false, ranges: false });
const s = Number(process.hrtime.bigint() - t0) / 1e9;
console.log(JSON.stringify({ total_s: s }));
JS

# run TOOL FILE: prints "seconds peak_kib" or "fail peak_kib".
run() {
  local tool=$1 file=$2 out err seconds
  err=$(mktemp)
  case $tool in
    luav) out=$(/usr/bin/time -v "$bench" "$file" 1 2>"$err" || true) ;;
    luav-warm) out=$(/usr/bin/time -v "$bench" "$file" 5 2>"$err" || true) ;;
    lua5.1 | luajit) out=$(/usr/bin/time -v "$tool" "$inputs/load_sv.lua" "$file" 2>"$err" || true) ;;
    luaparse) out=$(/usr/bin/time -v node --max-old-space-size=8192 "$node_dir/parse.js" "$file" 2>"$err" || true) ;;
  esac
  seconds=$(sed -n 's/.*"\(best_s\|total_s\)":\([0-9.]*\).*/\2/p' <<<"$out")
  local peak
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$err")
  rm -f "$err"
  echo "${seconds:-fail} ${peak:-0}"
}

tools=(luav luav-warm lua5.1 luajit luaparse)
declare -A result
for round in 1 2 3; do
  for size in 1 10 50; do
    for tool in "${tools[@]}"; do
      r=$(run "$tool" "$data/sv_${size}mb.lua")
      # keep the fastest of the rounds
      prev=${result[$tool/$size]:-}
      if [[ -z $prev || ${prev%% *} == fail ]] ||
         { [[ ${r%% *} != fail ]] && awk -v a="${r%% *}" -v b="${prev%% *}" 'BEGIN{exit !(a<b)}'; }; then
        result[$tool/$size]=$r
      fi
    done
  done
done

echo "| file | tool | MB/s | peak resident MiB | peak / file size |"
echo "|---|---|---|---|---|"
for size in 1 10 50; do
  bytes=$(stat -c %s "$data/sv_${size}mb.lua")
  for tool in "${tools[@]}"; do
    read -r seconds peak <<<"${result[$tool/$size]}"
    if [[ $seconds == fail ]]; then
      rate="fails"
    else
      rate=$(awk -v b="$bytes" -v s="$seconds" 'BEGIN{printf "%.0f", b/s/1e6}')
    fi
    awk -v t="$tool" -v sz="$size" -v r="$rate" -v p="$peak" -v b="$bytes" \
      'BEGIN{printf "| %d MB | %s | %s | %.0f | %.2f |\n", sz, t, r, p/1024, p*1024/b}'
  done
done
