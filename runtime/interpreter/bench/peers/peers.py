"""The peer side of the interpreter benchmarks in CPython: the same
algorithms as the guest programs, each timed around the algorithm alone.

Usage: /usr/bin/python3 peers.py RUNS NAME...   prints "NAME SECONDS RESULT" per run.
"""

import gc
import sys
import time


def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


def bench_fib(_):
    return fib(30)


def bench_while_sum(_):
    i = 0
    total = 0
    while i < 10000000:
        total = total + i
        i = i + 1
    return total


def bench_map(_):
    table = {}
    i = 0
    while i < 200000:
        table["k" + str(i)] = i
        i = i + 1
    total = 0
    i = 0
    while i < 200000:
        total = total + table["k" + str(i)]
        i = i + 1
    return total


def bench_builder(_):
    parts = []
    i = 0
    while i < 1000000:
        parts.append(str(i))
        i = i + 1
    return len("".join(parts))


BENCHMARKS = {
    "fib": (None, bench_fib),
    "while_sum": (None, bench_while_sum),
    "map": (None, bench_map),
    "builder": (None, bench_builder),
}


def main():
    runs = int(sys.argv[1])
    for name in sys.argv[2:]:
        setup, body = BENCHMARKS[name]
        for _ in range(runs):
            data = setup() if setup else None
            gc.collect()
            start = time.perf_counter()
            result = body(data)
            elapsed = time.perf_counter() - start
            print(f"{name} {elapsed:.9f} {result}", flush=True)


main()
