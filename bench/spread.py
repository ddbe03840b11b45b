"""The median and the spread (10th to 90th percentile) of a list of figures."""

import statistics


def spread(values):
    """(median, p10, p90) of `values`, or None when there are none."""
    if not values:
        return None
    ordered = sorted(values)
    p10 = ordered[len(ordered) // 10]
    p90 = ordered[min(len(ordered) - 1, len(ordered) * 9 // 10)]
    return statistics.median(ordered), p10, p90
