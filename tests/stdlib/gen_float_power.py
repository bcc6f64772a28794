#!/usr/bin/env python3
"""Writes float_power.kep and float_power.out: a Float raised to an Int
power, one row of the table below per line, against CPython 3.11: the
exact power rounded once where the exponent is small enough for exact
arithmetic, else x ** n (libm's pow, within a hair of that).

Run once; the output is committed. Where CPython refuses, the row expects
what IEEE pow gives: a zero to a negative power is an infinity (of x's sign
for an odd n), a power past the largest double an infinity of the power's
sign. Every exponent is a double exactly, since CPython turns n into one.
Each line is the result's bits as a signed Int, or "nan".
"""
import math
import struct
import sys
from fractions import Fraction

HERE = sys.path[0]
TINY_ONE = 0.9999999999999999   # 1 - 2^-53
ONE_UP = 1.0000000000000002     # 1 + 2^-52
ROWS = [
    # The power underflows or stays in range where multiplying out lost it.
    (0.9999, 2147483648), (0.9999, 10**9), (1.0000001, 2147483648), (1.0000001, -2147483648),
    (1.0001, 10000), (1.0001, -10000),
    # Bases next to 1 with exponents near the largest Int.
    (TINY_ONE, 2**62), (TINY_ONE, 2**61), (TINY_ONE, -2**62), (TINY_ONE, -2**63),
    (ONE_UP, 2**61), (ONE_UP, 2**62), (ONE_UP, -2**61), (ONE_UP, -2**63), (ONE_UP, 10**18),
    (-ONE_UP, 2**53 - 1), (-ONE_UP, 10**18), (1.0, -2**63), (-1.0, 2**53 - 1), (-1.0, -2**63),
    # Exact powers, the largest doubles and the subnormals.
    (2.0, 1023), (2.0, 1024), (2.0, -1022), (2.0, -1074), (2.0, -1075), (0.5, 1074), (0.5, 1075),
    (1.5, 1750), (1.5, 1751), (1.5, -1837), (1.5, -1838), (3.0, 40), (3.0, -5), (7.0, -380), (7.0, -400),
    (10.0, 22), (10.0, 23), (10.0, 308), (10.0, 309), (10.0, -307), (10.0, -323), (10.0, -324),
    (0.1, 3), (0.1, -3), (0.1, 300), (1.1, 10), (1.1, 100), (1.1, 7000), (-2.5, -1), (-2.5, 3), (-2.5, -3),
    (2.2250738585072014e-308, -1), (2.2250738585072014e-308, 2), (5e-324, 1), (5e-324, -1),
    (1.7976931348623157e308, -1), (1.7976931348623157e308, 2), (-1.7976931348623157e308, 3),
    # Zeros, infinities and a NaN.
    (0.0, 3), (0.0, 0), (0.0, -3), (0.0, -2), (-0.0, 3), (-0.0, 2), (-0.0, -3),
    (math.inf, 2), (math.inf, -2), (math.inf, 0), (-math.inf, 3), (-math.inf, -3), (-math.inf, 2),
    (math.nan, 0), (math.nan, 5),
]


def cpython_power(x, n):
    try:
        return x ** n
    except ZeroDivisionError:
        return math.copysign(math.inf, x) if n % 2 else math.inf
    except OverflowError:
        return -math.inf if x < 0 and n % 2 else math.inf


def power(x, n):
    """x ** n; for a finite x other than 0 and an exponent small enough,
    the exact power rounded once (float of a Fraction rounds correctly),
    which is at most one unit in the last place from x ** n (libm's pow
    misses the tie of 10.0 ** 23)."""
    if x == 0 or not math.isfinite(x) or abs(n) > 4096:
        return cpython_power(x, n)
    try:
        exact = float(Fraction(x) ** n)
    except OverflowError:
        exact = math.copysign(math.inf, x) if n % 2 else math.inf
    assert abs(ulps(exact) - ulps(cpython_power(x, n))) <= 1
    return exact


def ulps(x):
    """The double's place in the order of all doubles, as an Int."""
    b = struct.unpack("<q", struct.pack("<d", x))[0]
    return b if b >= 0 else -(b & 0x7FFFFFFFFFFFFFFF)


def kep_literal(x):
    if math.isnan(x):
        return "nan"
    if math.isinf(x):
        return "-inf" if x < 0 else "inf"
    return repr(x)


def bits(x):
    return "nan" if math.isnan(x) else str(struct.unpack("<q", struct.pack("<d", x))[0])


with open(HERE + "/float_power.kep", "w") as f:
    f.write("# A Float raised to an Int power, each row against CPython's result\n")
    f.write("# (written with float_power.out by gen_float_power.py): the result's bits,\n")
    f.write("# or nan. The exponents near the largest Int take as long as the others.\n")
    f.write("inf = Float(\"inf\")\nnan = Float(\"nan\")\nrows = [\n")
    for i, (x, n) in enumerate(ROWS):
        comma = "," if i + 1 < len(ROWS) else ""
        y = power(x, n)
        note = "" if ulps(y) == ulps(cpython_power(x, n)) or math.isnan(y) else " (x ** n: %r)" % cpython_power(x, n)
        f.write("    [%s, %d]%s  # %r%s\n" % (kep_literal(x), n, comma, y, note))
    f.write("]\n")
    f.write("for row in rows\n")
    f.write("    y = row[0] ^ row[1]\n")
    f.write("    if y != y\n        print \"nan\"\n    else\n        print __kep_float_bits(y)\n    end\nend\n")
with open(HERE + "/float_power.out", "w") as f:
    for x, n in ROWS:
        f.write(bits(power(x, n)) + "\n")
