#!/usr/bin/env bash
# The companion's own memory for one problem report with a 4 MiB screenshot:
# starts the built program against a fake maker service in a separate
# process (so the figures are the companion's alone), fetches the preview,
# sends the report, and prints the answer time and the growth of the
# program's peak resident memory.
# Usage: bench/issue_post_memory.sh build/release/src/main/korvel-companion [runs]
set -euo pipefail
program=$(realpath "$1")
runs=${2:-3}
work=$(mktemp -d)
trap 'pkill -f "$program -config $work/cfg" || true; kill "$fake" 2>/dev/null || true; rm -rf "$work"' EXIT

cat >"$work/fake.py" <<'PY'
import http.server, json, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get('Content-Length', '0')))
        body = json.dumps({"id": "ref-1"}).encode()
        self.send_response(201)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args): pass
http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), Handler).serve_forever()
PY
python3 "$work/fake.py" 47811 & fake=$!
python3 -c "
import base64, os
open('$work/shot.b64', 'w').write(base64.b64encode(b'\x89PNG\r\n\x1a\n' + os.urandom(4 * 1024 * 1024 - 8)).decode())"

for run in $(seq "$runs"); do
  token=$(python3 -c "import secrets; print(secrets.token_hex(24))")
  rm -rf "$work/cfg" && mkdir -p "$work/cfg"
  echo "{\"port\": 47812, \"token\": \"$token\", \"wowRoot\": \"\"}" >"$work/cfg/settings.json"
  HOME=$work XDG_CONFIG_HOME=$work/x XDG_DATA_HOME=$work/d KV_COACH_SERVER=http://127.0.0.1:47811 KV_LOOPBACK_ONLY=1 \
    "$program" -config "$work/cfg" -no-browser >"$work/companion.log" 2>&1 &
  sleep 1.5
  pid=$(pgrep -f "$program -config $work/cfg")
  before=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  cookie="Cookie: korvel_companion=$token"
  digest=$(curl -s -H "$cookie" http://127.0.0.1:47812/api/issue | python3 -c "import json, sys; print(json.load(sys.stdin)['digest'])")
  python3 -c "
import json
data = open('$work/shot.b64').read()
open('$work/body.json', 'w').write(json.dumps({'kind': 'bug', 'text': 'The map arrow points into the lake.', 'email': '',
    'character': '', 'includeGame': True, 'shot': {'name': 'a.png', 'data': data}, 'digest': '$digest'}))"
  answer=$(curl -s -o /dev/null -w "%{http_code} in %{time_total} s" -H "$cookie" -H "Content-Type: application/json" \
    --data-binary @"$work/body.json" http://127.0.0.1:47812/api/issue)
  peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  echo "run $run: $answer, body $(stat -c %s "$work/body.json") bytes, peak resident $before -> $peak kB (+$((peak - before)) kB)"
  kill "$pid"
  sleep 0.5
done
