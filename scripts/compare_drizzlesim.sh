#!/usr/bin/env bash
# Plays the same seeded games with two drizzlesim programs, e.g. one built before a change to
# the rules' internals and one after, and says whether everything they print and record is the
# same: greedy and random bot games of every packing and skill, the replays the greedy games
# record (byte for byte), and each program's check of the other's replays. Recorded games
# depend on the rules giving the same result, so a change that should not change the rules
# must pass this. Long: six-colour greedy games run for millions of ticks; run it niced.
#   scripts/compare_drizzlesim.sh BEFORE AFTER [SEED...]     (seeds 1 and 5 unless given)
# Exits 0 when all is the same, 1 when something differs (listed), 2 on wrong use.
set -uo pipefail
if [ $# -lt 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: $0 BEFORE-DRIZZLESIM AFTER-DRIZZLESIM [SEED...]" >&2
  exit 2
fi
before=$1 after=$2
shift 2
seeds=("$@")
[ ${#seeds[@]} -eq 0 ] && seeds=(1 5)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

play() {  # program side
  local program=$1 side=$2 packing skill seed
  mkdir -p "$work/$side/rec"
  for packing in squares hexagons bubbles; do
    for skill in novice expert master; do
      for seed in "${seeds[@]}"; do
        "$program" play --packing "$packing" --skill "$skill" --games 2 --seed "$seed" \
          --record "$work/$side/rec" >"$work/$side/greedy-$packing-$skill-$seed.txt" 2>&1
        echo "exit $?" >>"$work/$side/greedy-$packing-$skill-$seed.txt"
        "$program" play --packing "$packing" --skill "$skill" --games 4 --seed "$seed" \
          --bot random >"$work/$side/random-$packing-$skill-$seed.txt" 2>&1
        echo "exit $?" >>"$work/$side/random-$packing-$skill-$seed.txt"
      done
    done
  done
}

check() {  # program side-whose-replays name
  local program=$1 side=$2 file
  for file in "$work/$side"/rec/*; do
    echo "== $(basename "$file")"
    "$program" check-replay "$file"
    echo "exit $?"
  done >"$work/$3.txt" 2>&1
}

play "$before" before
play "$after" after
check "$before" after before-checks-after
check "$after" before after-checks-before
status=0
if ! diff -r "$work/before" "$work/after" >"$work/diff.txt"; then
  echo "the two programs play differently:"
  head -40 "$work/diff.txt"
  status=1
fi
if ! diff "$work/before-checks-after.txt" "$work/after-checks-before.txt" >"$work/checks.txt"; then
  echo "the two programs check the replays differently:"
  head -40 "$work/checks.txt"
  status=1
fi
replays=$(ls "$work/before/rec" | wc -l)
matched=$(grep -c ': matches$' "$work/after-checks-before.txt")
if [ "$matched" -ne "$replays" ]; then
  echo "only $matched of $replays recorded games check to their recorded end"
  status=1
fi
[ $status -eq 0 ] && echo "same: ${#seeds[@]} seeds x 9 categories, $replays replays checked both ways"
exit $status
