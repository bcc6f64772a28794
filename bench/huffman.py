# Huffman coding over UTF-8 text: a text of n words (the argument, 20000
# when none) drawn from a fixed seed out of a vocabulary in several
# scripts, its characters counted, a code tree built with a binary heap of
# nodes, the text encoded to a String of "0" and "1" and decoded again by
# walking the tree; prints the counts, the code lengths and the sizes.
import sys

words = 20000
if len(sys.argv) > 1:
    words = int(sys.argv[1])


class Random:
    def __init__(self, seed):
        self.seed = seed

    def below(self, n):
        self.seed = (self.seed * 1103515245 + 12345) % 2147483648
        return (self.seed // 65536) % n


class Node:
    def __init__(self, weight, order, symbol, left, right):
        self.weight = weight
        self.order = order
        self.symbol = symbol
        self.left = left
        self.right = right


# a before b: the lighter, and of equal weights the one made first
def before(a, b):
    if a.weight != b.weight:
        return a.weight < b.weight
    return a.order < b.order


def push(heap, node):
    heap.append(node)
    i = len(heap) - 1
    while i > 0:
        parent = (i - 1) // 2
        if not before(heap[i], heap[parent]):
            break
        t = heap[parent]
        heap[parent] = heap[i]
        heap[i] = t
        i = parent


def pop(heap):
    top = heap[0]
    last = heap.pop()
    if len(heap) > 0:
        heap[0] = last
        i = 0
        while True:
            child = 2 * i + 1
            if child >= len(heap):
                break
            if child + 1 < len(heap) and before(heap[child + 1], heap[child]):
                child += 1
            if not before(heap[child], heap[i]):
                break
            t = heap[child]
            heap[child] = heap[i]
            heap[i] = t
            i = child
    return top


def assign_codes(node, prefix, codes):
    if node.symbol != None:
        if prefix == "":
            prefix = "0"
        codes[node.symbol] = prefix
        return
    assign_codes(node.left, prefix + "0", codes)
    assign_codes(node.right, prefix + "1", codes)


def decode(root, bits):
    out = []
    node = root
    for b in bits:
        if b == "0":
            node = node.left
        else:
            node = node.right
        if node.symbol != None:
            out.append(node.symbol)
            node = root
    return "".join(out)


vocabulary = ["the", "naïve", "café", "über", "straße", "λόγος", "κόσμος", "мир", "слово", "日本語", "テキスト", "data", "code", "tree", "heap", "emoji😀", "zoë", "façade", "smörgåsbord", "ñandú"]
random = Random(1618)
pieces = []
for i in range(words):
    pieces.append(vocabulary[random.below(len(vocabulary))])
    if random.below(12) == 0:
        pieces.append(".\n")
    else:
        pieces.append(" ")
text = "".join(pieces)

counts = {}
for ch in text:
    counts[ch] = counts.get(ch, 0) + 1
heap = []
order = 0
for ch in counts:
    push(heap, Node(counts[ch], order, ch, None, None))
    order += 1
while len(heap) > 1:
    a = pop(heap)
    b = pop(heap)
    push(heap, Node(a.weight + b.weight, order, None, a, b))
    order += 1
root = pop(heap)
codes = {}
assign_codes(root, "", codes)

encoded = []
for ch in text:
    encoded.append(codes[ch])
bits = "".join(encoded)
back = decode(root, bits)

longest = 0
shortest = 1000
for ch in codes:
    longest = max(longest, len(codes[ch]))
    shortest = min(shortest, len(codes[ch]))
utf8 = 0
for ch in counts:
    code = ord(ch)
    size = 4
    if code < 128:
        size = 1
    elif code < 2048:
        size = 2
    elif code < 65536:
        size = 3
    utf8 += size * counts[ch]
print("characters", len(text), "distinct", len(counts), "UTF-8 bytes", utf8)
print("code lengths", shortest, "to", longest, "encoded bits", len(bits), "bytes", (len(bits) + 7) // 8)
print("space", codes[" "], "e", codes["e"], "decoded equal", back == text)
