#!/usr/bin/env bash
# ./x demo [--again] [--window] [--docs] runs this after building build/debug: the demo end to end (demo/tools/run_demo.py).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec python3 "$ROOT/demo/tools/run_demo.py" "$@"
