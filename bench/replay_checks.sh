#!/usr/bin/env bash
# What checking a replay costs, per packing and skill: GAMES seeded greedy bot games of each
# category are played and recorded by drizzlesim, then each file is checked (the check the
# score server runs on every replay sent). Prints, per category, the replay sizes, the game
# lengths in ticks, the check time (processor seconds, median and worst) and the checks one
# core does a second. A benchmark, not a test: run it with nice -n 19 and say how loaded the
# machine was.
#   bench/replay_checks.sh DRIZZLESIM [GAMES] [SEED]
set -euo pipefail
drizzlesim="$1"
games="${2:-5}"
seed="${3:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '%-18s %10s %12s %14s %14s %10s\n' category "size KiB" "ticks" "check s med" "check s max" "checks/s"
for packing in squares hexagons bubbles; do
  for skill in novice expert master; do
    dir="$work/$packing-$skill"
    mkdir -p "$dir"
    "$drizzlesim" play --packing "$packing" --skill "$skill" --games "$games" --seed "$seed" \
      --record "$dir" >/dev/null
    : >"$dir/times"
    for f in "$dir"/*.bdzr; do
      ticks=$("$drizzlesim" check-replay "$f" | sed -n 's/^reached tick \([0-9]*\).*/\1/p')
      cpu=$( { /usr/bin/time -f '%U %S' "$drizzlesim" check-replay "$f" >/dev/null; } 2>&1 | tail -1)
      size=$(stat -c %s "$f")
      echo "$size $ticks $cpu" >>"$dir/times"
    done
    python3 - "$packing-$skill" "$dir/times" <<'PY'
import statistics, sys
rows = [list(map(float, line.split())) for line in open(sys.argv[2]) if line.strip()]
size = statistics.median(r[0] for r in rows) / 1024
ticks = statistics.median(r[1] for r in rows)
cpu = sorted(r[2] + r[3] for r in rows)
med, worst = statistics.median(cpu), cpu[-1]
rate = len(cpu) / max(sum(cpu), 1e-3)
print(f"{sys.argv[1]:<18} {size:10.1f} {ticks:12.0f} {med:14.3f} {worst:14.3f} {rate:10.1f}")
PY
  done
done
