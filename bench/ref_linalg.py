#!/usr/bin/env python3
"""numpy.linalg.eig on matrices like those that eigensystem decomposes in
the benchmarks (the same sizes, entries uniform in [-1, 1) rounded to float),
for the side-by-side table: one line per case,
"ref-numpy:<Case> <seconds per call>", the fastest of several repetitions.

NumPy's eig runs dgeev with one set of eigenvectors, the same work as
eigensystem, on whatever LAPACK NumPy itself loads, with its default
threads: what a user who picked NumPy instead would get."""
import time

import numpy


def fastest(call, repetitions):
    best = float("inf")
    for _ in range(repetitions):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    rng = numpy.random.default_rng(3)
    for n, repetitions in ((100, 20), (300, 7), (500, 5)):
        matrix = rng.uniform(-1, 1, (n, n)).astype(numpy.float32).astype(numpy.float64)
        seconds = fastest(lambda: numpy.linalg.eig(matrix), repetitions)
        print(f"ref-numpy:Eigensystem{n} {seconds:.6g}", flush=True)


if __name__ == "__main__":
    main()
