# Arbitrary-precision arithmetic on Lists of limbs (base 10000, least
# significant limb first): n! by multiplying by small Ints, the Fibonacci
# number F(5 n) by additions, and their product by schoolbook
# multiplication, for n the argument (1000 when none); prints the digit
# counts, the leading and trailing digits and the digit sums.
import sys

n = 1000
if len(sys.argv) > 1:
    n = int(sys.argv[1])

BASE = 10000


def multiply_small(a, k):
    result = []
    carry = 0
    for limb in a:
        t = limb * k + carry
        result.append(t % BASE)
        carry = t // BASE
    while carry > 0:
        result.append(carry % BASE)
        carry = carry // BASE
    return result


def add(a, b):
    result = []
    carry = 0
    size = max(len(a), len(b))
    for i in range(size):
        t = carry
        if i < len(a):
            t += a[i]
        if i < len(b):
            t += b[i]
        result.append(t % BASE)
        carry = t // BASE
    if carry > 0:
        result.append(carry)
    return result


def multiply(a, b):
    result = []
    for i in range(len(a) + len(b)):
        result.append(0)
    for i in range(len(a)):
        carry = 0
        ai = a[i]
        for j in range(len(b)):
            t = result[i + j] + ai * b[j] + carry
            result[i + j] = t % BASE
            carry = t // BASE
        k = i + len(b)
        while carry > 0:
            t = result[k] + carry
            result[k] = t % BASE
            carry = t // BASE
            k += 1
    while len(result) > 1 and result[len(result) - 1] == 0:
        result.pop()
    return result


def to_text(a):
    parts = [str(a[len(a) - 1])]
    for i in range(len(a) - 2, -1, -1):
        limb = str(a[i])
        while len(limb) < 4:
            limb = "0" + limb
        parts.append(limb)
    return "".join(parts)


def digit_sum(text):
    total = 0
    for ch in text:
        total += ord(ch) - 48
    return total


def describe(name, a):
    text = to_text(a)
    print(name, "digits", len(text), "starts", text[:12], "ends", text[len(text) - 12:], "digit sum", digit_sum(text))


factorial = [1]
for k in range(2, n + 1):
    factorial = multiply_small(factorial, k)
describe("n!", factorial)

previous = [0]
current = [1]
for k in range(5 * n - 1):
    following = add(previous, current)
    previous = current
    current = following
describe("F(5n)", current)

describe("product", multiply(factorial, current))
