#!/usr/bin/env bash
# GET /api/state under load from wrk, against the real program, alone and
# with 20 live-update streams open. usage: server_load.sh BINARY
set -euo pipefail
binary=$1
home=$(mktemp -d)
trap 'kill $pid 2>/dev/null; kill $(jobs -p) 2>/dev/null; rm -rf "$home"' EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$home/settings"
echo "{\"port\": $port}" > "$home/settings/settings.json"
HOME=$home XDG_DATA_HOME=$home/data "$binary" -config "$home/settings" -no-browser >/dev/null &
pid=$!
until curl -s -o /dev/null "http://127.0.0.1:$port/"; do sleep 0.05; done
token=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["token"])' "$home/settings/settings.json")
cookie="Cookie: korvel_companion=$token"

echo "== GET /api/state, 2 threads, 16 connections, 10 s"
wrk -t2 -c16 -d10s --latency -H "$cookie" "http://127.0.0.1:$port/api/state" | sed -n '/Latency Distribution/,/Transfer/p'

for i in $(seq 20); do curl -s -N -H "$cookie" "http://127.0.0.1:$port/api/events" >/dev/null & done
sleep 1
echo "== the same with 20 live-update streams open"
wrk -t2 -c8 -d10s --latency -H "$cookie" "http://127.0.0.1:$port/api/state" | sed -n '/Latency Distribution/,/Transfer/p'
echo "resident memory with 20 streams open: $(grep VmRSS /proc/$pid/status)"
