#!/usr/bin/env python3
"""Compares two event streams of `minihost script`, line by line.

Everything must be equal, except that a float may differ from its partner
in the last two units of its last place: the two builds take log10 and pow
from different C runtimes, which round a few results the other way.
Usage: same_events.py EXPECTED ACTUAL
"""
import json
import math
import sys


def same(a, b, where):
    if isinstance(a, float) and isinstance(b, float):
        if a == b or (math.isfinite(a) and abs(a - b) <= 2 * math.ulp(a)):
            return True
        print(f"{where}: {a!r} != {b!r}")
        return False
    if type(a) is not type(b):
        print(f"{where}: {a!r} != {b!r}")
        return False
    if isinstance(a, dict):
        if list(a) != list(b):
            print(f"{where}: keys {list(a)} != {list(b)}")
            return False
        return all(same(a[k], b[k], f"{where}.{k}") for k in a)
    if isinstance(a, list):
        if len(a) != len(b):
            print(f"{where}: {len(a)} items != {len(b)}")
            return False
        return all(same(x, y, f"{where}[{i}]") for i, (x, y) in enumerate(zip(a, b)))
    if a != b:
        print(f"{where}: {a!r} != {b!r}")
        return False
    return True


def main():
    with open(sys.argv[1]) as f:
        expected = f.read().splitlines()
    with open(sys.argv[2]) as f:
        actual = f.read().splitlines()
    ok = len(expected) == len(actual)
    if not ok:
        print(f"{len(expected)} lines != {len(actual)} lines")
    for n, (e, a) in enumerate(zip(expected, actual), 1):
        if e == a:
            continue
        try:
            ok = same(json.loads(e), json.loads(a), f"line {n}") and ok
        except json.JSONDecodeError:
            print(f"line {n}: {e!r} != {a!r}")
            ok = False
    sys.exit(0 if ok else 1)


main()
