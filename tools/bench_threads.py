"""Thread-count rounds of the particle benchmarks (tools/bench-soil,
tools/bench-detonation). Single runs of one model spread by as much as the
differences between neighbouring thread counts (up to a third between two
one-thread runs of the detonation at 2*10^5 on a quiet machine), so a count
is judged by the median of several rounds, each round running every count
once, one after the other (interleaved: a change of the machine's state
falls on every count alike)."""
import os
import statistics


def rounds_of(run, counts, rounds):
    """Runs run(threads, round) for every count in each of `rounds` rounds;
    returns {threads: [its figure of each round]} (a figure is a rate:
    larger is faster)."""
    figures = {t: [] for t in counts}
    for r in range(rounds):
        for threads in counts:
            figures[threads].append(run(threads, r))
    return figures


def median_rates(figures):
    """(threads, median rate, lowest, highest) per count, in count order."""
    return [(t, statistics.median(v), min(v), max(v)) for t, v in sorted(figures.items())]


def slower_on_more_threads(what, rates):
    """Names each thread count whose rate (the median of its rounds) is
    below a smaller count's, with the load of the machine (a loaded machine
    slows every count with more threads than it has free cores). `rates`:
    (threads, rate) pairs in count order."""
    load = os.getloadavg()[0]
    best = None
    for threads, rate in rates:
        if best is not None and rate < best[1]:
            print("bench: %s: %d threads slower than %d (%.3g against %.3g particle-steps/s), load %.1f on %d cores"
                  % (what, threads, best[0], rate, best[1], load, os.cpu_count() or 1))
        if best is None or rate > best[1]:
            best = (threads, rate)
