#!/usr/bin/env bash
# scorecode, the reference a score server decodes results with: random lines come back byte
# for byte through encode and decode, damaged digits are refused with a message and status 1,
# wrong arguments give the usage and status 2.
set -uo pipefail
scorecode="$1"
out="${2:-$(mktemp -d)}"
rm -rf "$out" && mkdir -p "$out"

fail=0
check() {  # check NAME CONDITION...
  local name="$1"
  shift
  if ! "$@"; then
    echo "FAIL: $name"
    fail=1
  fi
}
run() {  # run ARGS... < input: sets $status and leaves the output in $out/stdout, $out/stderr
  timeout 10 "$scorecode" "$@" >"$out/stdout" 2>"$out/stderr"
  status=$?
}
has() { [[ "$1" == *"$2"* ]]; }

# Random lines: a score, a skill, a name of any bytes but the line feed, and the suffix.
RANDOM=2026
for n in $(seq 25); do
  name=""
  for _ in $(seq $((RANDOM % 25))); do
    byte=$((RANDOM % 255 + 1))
    [ "$byte" -eq 10 ] && byte=11
    printf -v hex "\\\\x%02x" "$byte"
    name+=$hex
  done
  printf "%d\t%d\t${name}\tbdz\texe\n" $((RANDOM * 32768 + RANDOM)) $((RANDOM % 3 + 1)) >"$out/line"
  run encode <"$out/line"
  check "line $n encodes" [ "$status" -eq 0 ]
  digits=$(cat "$out/stdout")
  check "line $n: digits only, three per byte plus two checksums" \
    [ "${#digits}" -eq $((3 * ($(wc -c <"$out/line") - 1 + 2))) ]
  check "line $n: nothing but digits" eval '[[ "$digits" =~ ^[0-9]+$ ]]'
  run decode "$digits"
  check "line $n decodes" [ "$status" -eq 0 ]
  check "line $n comes back byte for byte" cmp -s "$out/line" "$out/stdout"
done

# The Top10 window's example: 18 bytes, 20 with the checksums, 60 digits.
printf '4210\t2\tAnn\tbdz\texe\n' >"$out/ann"
run encode <"$out/ann"
good=$(cat "$out/stdout")
check "Ann's line gives 60 digits" [ "${#good}" -eq 60 ]

last=$((10#${good: -3}))
bumped="${good:0:57}$(printf '%03d' $(((last + 1) % 256)))"
for damaged in "${good:0:59}" "${good}0" "256${good:3}" "${good:0:3}" "${good:0:57}" "$bumped" \
  "${good:0:6}x12${good:9}"; do
  run decode "$damaged"
  check "damaged '$damaged' exits 1" [ "$status" -eq 1 ]
  check "damaged '$damaged' prints no line" [ ! -s "$out/stdout" ]
  check "damaged '$damaged' says why" has "$(cat "$out/stderr")" "not a score code of this game"
done

run --help
check "--help exits 0" [ "$status" -eq 0 ]
check "--help prints the usage" has "$(cat "$out/stdout")" "usage: scorecode"
for args in "" "decode" "decode 1 2" "frobnicate" "encode extra"; do
  # shellcheck disable=SC2086
  run $args </dev/null
  check "'scorecode $args' exits 2" [ "$status" -eq 2 ]
  check "'scorecode $args' shows the usage" has "$(cat "$out/stderr")" "usage: scorecode"
done
run encode </dev/null
check "encode without a line exits 2" [ "$status" -eq 2 ]

[ "$fail" -eq 0 ] && echo "scorecode: ok"
exit "$fail"
