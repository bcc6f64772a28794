# Matrix products over Lists of Lists of Floats: two n x n matrices of
# pseudo-random entries in [-1, 1), their product C = A B and then C A;
# prints the trace and the sum of each product. The argument is n (140
# when none).
import sys

n = 140
if len(sys.argv) > 1:
    n = int(sys.argv[1])


class Random:
    def __init__(self, seed):
        self.seed = seed

    def below(self, n):
        self.seed = (self.seed * 1103515245 + 12345) % 2147483648
        return (self.seed // 65536) % n


def fixed(x, places):
    units = int(abs(x) * 10 ** places + 0.5)
    digits = str(units)
    while len(digits) <= places:
        digits = "0" + digits
    cut = len(digits) - places
    text = digits[:cut] + "." + digits[cut:]
    if x < 0 and units > 0:
        text = "-" + text
    return text


def random_matrix(size, random):
    rows = []
    for i in range(size):
        row = []
        for j in range(size):
            row.append(random.below(2000) / 1000.0 - 1.0)
        rows.append(row)
    return rows


def multiply(a, b):
    rows = len(a)
    inner = len(b)
    columns = len(b[0])
    c = []
    for i in range(rows):
        ci = []
        for j in range(columns):
            ci.append(0.0)
        ai = a[i]
        for p in range(inner):
            aip = ai[p]
            bp = b[p]
            for j in range(columns):
                ci[j] += aip * bp[j]
        c.append(ci)
    return c


def trace(m):
    total = 0.0
    for i in range(len(m)):
        total += m[i][i]
    return total


def total(m):
    s = 0.0
    for row in m:
        for x in row:
            s += x
    return s


random = Random(42)
a = random_matrix(n, random)
b = random_matrix(n, random)
c = multiply(a, b)
print("A B: trace", fixed(trace(c), 6), "sum", fixed(total(c), 6))
d = multiply(c, a)
print("A B A: trace", fixed(trace(d), 6), "sum", fixed(total(d), 6))
print("corner", fixed(d[0][0], 6), fixed(d[n - 1][n - 1], 6))
