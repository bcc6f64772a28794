# Shortest paths with a binary heap written by hand: a graph of n nodes
# (the argument, 30000 when none), each joined to its next node and to four
# pseudo-random others by edges of weight 1 to 100, searched from node 0;
# the heap holds (distance, node) Tuples and stale entries are skipped when
# popped. Prints the reach, the farthest node and a checksum of distances.
import sys

n = 30000
if len(sys.argv) > 1:
    n = int(sys.argv[1])


class Random:
    def __init__(self, seed):
        self.seed = seed

    def below(self, n):
        self.seed = (self.seed * 1103515245 + 12345) % 2147483648
        return (self.seed // 65536) % n


def heap_push(heap, item):
    heap.append(item)
    i = len(heap) - 1
    while i > 0:
        parent = (i - 1) // 2
        if heap[parent][0] <= heap[i][0]:
            break
        t = heap[parent]
        heap[parent] = heap[i]
        heap[i] = t
        i = parent


def heap_pop(heap):
    top = heap[0]
    last = heap.pop()
    if len(heap) > 0:
        heap[0] = last
        i = 0
        size = len(heap)
        while True:
            child = 2 * i + 1
            if child >= size:
                break
            if child + 1 < size and heap[child + 1][0] < heap[child][0]:
                child += 1
            if heap[i][0] <= heap[child][0]:
                break
            t = heap[child]
            heap[child] = heap[i]
            heap[i] = t
            i = child
    return top


random = Random(99)
edges = []
for i in range(n):
    edges.append([])
for i in range(n):
    weight = random.below(100) + 1
    edges[i].append(((i + 1) % n, weight))
    for k in range(4):
        j = random.below(n)
        weight = random.below(100) + 1
        edges[i].append((j, weight))

infinity = 1000000000
dist = []
for i in range(n):
    dist.append(infinity)
dist[0] = 0
heap = []
heap_push(heap, (0, 0))
pops = 0
while len(heap) > 0:
    entry = heap_pop(heap)
    pops += 1
    d = entry[0]
    u = entry[1]
    if d > dist[u]:
        continue
    for edge in edges[u]:
        v = edge[0]
        nd = d + edge[1]
        if nd < dist[v]:
            dist[v] = nd
            heap_push(heap, (nd, v))

reached = 0
far = 0
far_node = 0
check = 0
for i in range(n):
    if dist[i] < infinity:
        reached += 1
        check = (check * 7 + dist[i]) % 1000000007
        if dist[i] > far:
            far = dist[i]
            far_node = i
print("nodes", n, "reached", reached, "pops", pops)
print("farthest", far_node, "at", far, "checksum", check)
