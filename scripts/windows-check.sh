#!/usr/bin/env bash
# Builds the 64-bit Windows files with mingw-w64 and checks them under wine,
# headless, in a wine prefix of their own under the build folder:
#   - zell.meter~.dll exports exactly ext_main;
#   - every DLL and minihost.exe imports only Windows system libraries and
#     the two host libraries;
#   - the metadata resource read back by minihost.exe through the Windows
#     resource functions is the exact bytes of resources/xeltobjectproperties.json;
#   - minihost.exe refuses a missing file, a DLL without ext_main and a
#     file that is no DLL, with one line and a non-zero status;
#   - minihost.exe prints the same class as the Linux build, and every
#     scenario file gives the same event stream as on Linux (floats equal to
#     the last two units of their last place: the C runtimes' log10 and pow
#     round a few results differently), once with each peak kernel the
#     DLL can pick on this processor.
# Needs the Linux build (build/default) for the reference outputs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
linux_bin=$root/build/default/bin
win_bin=$root/build/windows/bin

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

objdump=x86_64-w64-mingw32-objdump
fail=0
check() { # description, then the test command
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what" >&2
    fail=1
  fi
}

exports_of() { "$objdump" -p "$1" | awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^[[:space:]]*\[/{print $NF;next} t&&!/^[[:space:]]*\[/{t=0}'; }
imports_of() { "$objdump" -p "$1" | awk '/DLL Name:/{print $3}' | sort -u; }

check "zell.meter~.dll exports exactly ext_main" \
  test "$(exports_of "$win_bin/zell.meter~.dll")" = "ext_main"

allowed='^(KERNEL32\.dll|msvcrt\.dll|USER32\.dll|ADVAPI32\.dll|api-ms-win-[a-z0-9-]+\.dll|PavokAPI\.dll|PavokAudio\.dll)$'
for f in "zell.meter~.dll" PavokAPI.dll PavokAudio.dll minihost.exe; do
  bad=$(imports_of "$win_bin/$f" | grep -v -i -E "$allowed" || true)
  check "$f imports only system and host libraries${bad:+ (not: $bad)}" test -z "$bad"
done
module_imports=$(imports_of "$win_bin/zell.meter~.dll")
check "zell.meter~.dll links PavokAPI.dll and PavokAudio.dll" \
  bash -c 'grep -qx PavokAPI.dll <<<"$1" && grep -qx PavokAudio.dll <<<"$1"' _ "$module_imports"

# wine: its own prefix, a persistent server with all output discarded, and
# the server stopped on every way out.
export WINEPREFIX=$root/build/windows/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
mkdir -p "$WINEPREFIX"
"$wineserver" -f -p </dev/null >/dev/null 2>&1 &
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
"$wine" wineboot --init </dev/null >/dev/null 2>&1 || true

winraw() { "$wine" "$win_bin/minihost.exe" "$@" </dev/null 2>/dev/null; }
winrun() { winraw "$@" | tr -d '\r'; }
linrun() { "$linux_bin/minihost" "$@" </dev/null 2>/dev/null; }

tmp=$(mktemp -d)
trap '"$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT

winraw inspect --module 'Z:'"$win_bin/zell.meter~.dll" --resource >"$tmp/resource.win" || true
check "metadata resource bytes are exact (39 bytes, CR LF line ends)" \
  cmp -s "$tmp/resource.win" resources/xeltobjectproperties.json

linrun inspect --module "$linux_bin/zell.meter~.so" >"$tmp/inspect.linux"
winrun inspect --module 'Z:'"$win_bin/zell.meter~.dll" >"$tmp/inspect.win" || true
check "minihost.exe inspect prints the same class as on Linux" \
  bash -c 'test -s "$1" && diff -u "$1" "$2"' _ "$tmp/inspect.linux" "$tmp/inspect.win"

# Refusals, as on Linux: one line naming the problem and a non-zero status.
refuses() { # module path, words the message must hold
  local message status=0
  message=$("$wine" "$win_bin/minihost.exe" inspect --module "$1" </dev/null 2>&1 >/dev/null) || status=$?
  message=$(tr -d '\r' <<<"$message")
  [ "$status" -ne 0 ] && [ "$(wc -l <<<"$message")" -eq 1 ] && grep -q "$2" <<<"$message"
}
check "minihost.exe refuses a missing module file" refuses 'Z:'"$tmp/missing.dll" "no such file"
check "minihost.exe refuses a DLL without ext_main" refuses 'Z:'"$win_bin/PavokAudio.dll" "has no ext_main"
check "minihost.exe refuses a file that is not a DLL" refuses 'Z:'"$root/README.md" "not a loadable module"

# Hostile script input meets the same limits as on Linux: the same events,
# the same exit status, and an error of one line.
same_refusal() { # name of a script file in $tmp
  local in=$tmp/$1 linux_status=0 win_status=0
  "$linux_bin/minihost" script "$in" --module "$linux_bin/zell.meter~.so" \
    >"$in.linux" 2>"$in.linux.err" </dev/null || linux_status=$?
  "$wine" "$win_bin/minihost.exe" script 'Z:'"$in" --module 'Z:'"$win_bin/zell.meter~.dll" \
    >"$in.win" 2>"$in.win.err" </dev/null || win_status=$?
  tr -d '\r' <"$in.win" >"$in.win.lf"
  tr -d '\r' <"$in.win.err" >"$in.win.err.lf"
  [ "$linux_status" -eq "$win_status" ] && diff -q "$in.linux" "$in.win.lf" >/dev/null &&
    [ "$(grep -c '' "$in.win.err.lf")" -le 1 ] && diff -q "$in.linux.err" "$in.win.err.lf" >/dev/null
}
python3 - "$tmp" <<'PY'
import sys
d = sys.argv[1]
new = '{"do":"new"}\n'
cases = {
    "deep.jsonl": new + '{"do":"set","attr":"interval","value":' + "[" * 50000 + "]" * 50000 + "}\n",
    # Not "nul.jsonl": Windows takes that name for its null device.
    "zero_byte.jsonl": new + '{"do":"rect"}\0 {{{\n{"do":"rect"}\n',
    "times.jsonl": new + '{"do":"dsp","channels":1,"samplerate":48000,"vector":64}\n'
    '{"do":"advance","ms":1e300}\n{"do":"play","ms":1e308,"signal":{"kind":"silence"}}\n'
    '{"do":"advance","ms":5}\n',
    "empty_interval.jsonl": '{"do":"new","box":{"interval":[]}}\n'
    '{"do":"dsp","channels":1,"samplerate":48000,"vector":64}\n'
    '{"do":"play","ms":100,"signal":{"kind":"constant","value":0.5}}\n{"do":"get","attr":"interval"}\n',
}
for name, text in cases.items():
    with open(f"{d}/{name}", "w", newline="") as f:
        f.write(text)
PY
check "minihost.exe stops at a line nested 50,000 deep, as on Linux" same_refusal deep.jsonl
check "minihost.exe stops at a NUL byte in a line, as on Linux" same_refusal zero_byte.jsonl
check "minihost.exe refuses times past exact milliseconds, as on Linux" same_refusal times.jsonl
check "minihost.exe meters a box saved with an empty interval, as on Linux" same_refusal empty_interval.jsonl

# Each scenario once with every peak kernel the DLL can pick on this
# processor, forced through the environment, which wine passes on.
kernels="exact sse2"
grep -qw avx2 /proc/cpuinfo && kernels="$kernels avx2"
grep -qw avx512f /proc/cpuinfo && kernels="$kernels avx512"
echo "peak kernels compared: $kernels"
count=0
for scenario in tests/scenarios/*.jsonl; do
  case "$scenario" in *.expected.jsonl) continue ;; esac
  name=$(basename "$scenario" .jsonl)
  # PNG rendering is not part of the Windows build: drop png fields.
  sed -E 's/,"png":"[^"]*"//' "$scenario" >"$tmp/$name.in"
  (cd tests/scenarios && linrun script "$tmp/$name.in" --module "$linux_bin/zell.meter~.so") >"$tmp/$name.linux" || true
  for kernel in $kernels; do
    (cd tests/scenarios && ZELL_METER_KERNEL=$kernel winrun script 'Z:'"$tmp/$name.in" \
      --module 'Z:'"$win_bin/zell.meter~.dll") >"$tmp/$name.$kernel.win" || true
    check "scenario $name, $kernel peak kernel: same events under wine" \
      bash -c 'test -s "$1" && scripts/same_events.py "$1" "$2"' _ "$tmp/$name.linux" "$tmp/$name.$kernel.win"
    count=$((count + 1))
  done
done
check "scenario runs were compared ($count)" test "$count" -gt 0

exit $fail
