# Gaussian elimination with partial pivoting over a List of Lists of
# Floats: an n x n system A x = b whose A is pseudo-random and whose b is
# A times the vector 1, 2, ..., n; solved, the solution is checked against
# it and the determinant's sign and magnitude reported. The argument is n
# (220 when none).
import sys

n = 220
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


random = Random(7)
a = []
for i in range(n):
    row = []
    for j in range(n):
        row.append(random.below(20001) / 10000.0 - 1.0)
    a.append(row)
b = []
for i in range(n):
    s = 0.0
    for j in range(n):
        s += a[i][j] * (j + 1)
    b.append(s)

# forward elimination; the rows are swapped by swapping the row Lists
swaps = 0
log_det = 0
det_sign = 1
for k in range(n):
    pivot = k
    best = abs(a[k][k])
    for i in range(k + 1, n):
        if abs(a[i][k]) > best:
            best = abs(a[i][k])
            pivot = i
    if pivot != k:
        row = a[k]
        a[k] = a[pivot]
        a[pivot] = row
        t = b[k]
        b[k] = b[pivot]
        b[pivot] = t
        swaps += 1
        det_sign = -det_sign
    ak = a[k]
    if ak[k] < 0:
        det_sign = -det_sign
    # the magnitude as a count of halvings and doublings
    m = abs(ak[k])
    while m >= 2.0:
        m = m / 2.0
        log_det += 1
    while m < 1.0:
        m = m * 2.0
        log_det -= 1
    for i in range(k + 1, n):
        ai = a[i]
        factor = ai[k] / ak[k]
        if factor != 0.0:
            for j in range(k, n):
                ai[j] -= factor * ak[j]
            b[i] -= factor * b[k]

# back substitution
x = []
for i in range(n):
    x.append(0.0)
for i in range(n - 1, -1, -1):
    s = b[i]
    ai = a[i]
    for j in range(i + 1, n):
        s -= ai[j] * x[j]
    x[i] = s / ai[i]

worst = 0.0
for i in range(n):
    e = abs(x[i] - (i + 1))
    if e > worst:
        worst = e
print("n", n, "swaps", swaps, "determinant sign", det_sign, "about 2 ^", log_det)
print("error below 1e-6:", worst < 0.000001)
print("x[0]", fixed(x[0], 6), "x[n-1]", fixed(x[n - 1], 6))
