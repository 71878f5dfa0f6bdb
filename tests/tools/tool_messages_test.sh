#!/usr/bin/env bash
# The command-line tools' answers to damaged, foreign and odd input: plain words, no binary
# dumped on the terminal, and usage for --help instead of a file named "--help".
set -uo pipefail
recordfile="$1" clipview="$2" assetgen="$3"
out="${4:-$(mktemp -d)}"
rm -rf "$out" && mkdir -p "$out"

fail=0
check() {  # check NAME CONDITION...: reports NAME when the condition fails
  local name="$1"
  shift
  if ! "$@"; then
    echo "FAIL: $name"
    fail=1
  fi
}
# run TOOL ARGS...: sets $status, $stdout, $stderr; never waits more than 10 s.
run() {
  timeout 10 "$@" >"$out/stdout" 2>"$out/stderr"
  status=$?
  stdout=$(cat "$out/stdout")
  stderr=$(cat "$out/stderr")
}
has() { [[ "$1" == *"$2"* ]]; }
# True when the file holds only printable ASCII, tabs and line feeds.
printable() { ! LC_ALL=C grep -q -P '[^\x20-\x7E\t]' "$1"; }

for tool in "$recordfile" "$clipview" "$assetgen"; do
  name=$(basename "$tool")
  run "$tool" --help
  check "$name --help exits 0" [ "$status" -eq 0 ]
  check "$name --help prints its usage" has "$stdout" "usage: $name"
  check "$name --help opens no file" eval '! has "$stdout$stderr" "--help:"'
done

# recordfile: a sound file decodes to its text.
printf 'Ann\t12\t4210\nBob\t23\t999\n' >"$out/text"
run "$recordfile" encode "$out/table.dat" <"$out/text"
check "encode succeeds" [ "$status" -eq 0 ]
run "$recordfile" decode "$out/table.dat"
check "a sound file decodes with status 0" [ "$status" -eq 0 ]
check "a sound file gives its text" cmp -s "$out/stdout" "$out/text"

# A damaged file, and one that was never a record file: no text, and why in words.
cp "$out/table.dat" "$out/damaged.dat"
printf '\xAA' | dd of="$out/damaged.dat" bs=1 seek=3 conv=notrunc status=none
head -c 44 /dev/zero | tr '\0' '\377' >"$out/foreign.dat"
printf 'RIFF' | dd of="$out/foreign.dat" bs=1 conv=notrunc status=none
for file in damaged.dat foreign.dat; do
  run "$recordfile" decode "$out/$file"
  check "$file: status 1" [ "$status" -eq 1 ]
  check "$file: nothing on standard output" [ -z "$stdout" ]
  check "$file: says what is wrong" \
    has "$stderr" "not a record file of this game, or written with another key"
  run "$recordfile" decode --force "$out/$file"
  check "$file --force: status 1" [ "$status" -eq 1 ]
  check "$file --force: escaped text only" printable "$out/stdout"
done
run "$recordfile" decode --force "$out/damaged.dat"
check "--force shows what was deciphered" has "$stdout" "999"

run "$recordfile" decode "$out"
check "a folder: status 2" [ "$status" -eq 2 ]
check "a folder is called a folder" has "$stderr" "is a folder"
check "a folder is not 'cannot read'" eval '! has "$stderr" "cannot read"'
run "$recordfile" decode "$out/missing.dat"
check "a missing file: status 2" [ "$status" -eq 2 ]
check "a missing file is called missing" has "$stderr" "does not exist"
mkfifo "$out/pipe"
run "$recordfile" decode "$out/pipe"
check "a pipe: status 2, without waiting" [ "$status" -eq 2 ]
check "a pipe is not a regular file" has "$stderr" "not a regular file"
printf 'ab' >"$out/short.dat"
run "$recordfile" decode "$out/short.dat"
check "a 2-byte file: status 1" [ "$status" -eq 1 ]
check "a 2-byte file is too short" has "$stderr" "too short"

# clipview: what a file that is not a clip is, in words.
head -c 64 /dev/zero >"$out/sound.wav"
printf 'RIFF' | dd of="$out/sound.wav" bs=1 conv=notrunc status=none
printf '\x89PNG\r\n\x1a\n' >"$out/picture.png"
head -c 56 /dev/zero >>"$out/picture.png"
run "$clipview" --info "$out/sound.wav"
check "a wave file: status 1" [ "$status" -eq 1 ]
check "a wave file is named by its start" has "$stdout" 'not a clip file: it starts with "RIFF"'
run "$clipview" --info "$out/picture.png"
check "binary starts are escaped" has "$stdout" 'not a clip file: it starts with "\x89PNG"'
run "$clipview" --info "$out"
check "clipview: a folder is called a folder" has "$stdout$stderr" "is a folder"
run "$clipview" --info "$out/pipe"
check "clipview: a pipe, without waiting" [ "$status" -eq 1 ]
check "clipview: a pipe is not a regular file" has "$stdout$stderr" "not a regular file"

[ "$fail" -eq 0 ] && echo "tool messages: ok"
exit "$fail"
