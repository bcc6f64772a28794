# An LRU cache of linked instances: a cache of 2,000 entries, each a node
# of a doubly linked List kept in a Dictionary by key, in front of a slow
# function; n requests (the argument, 120000 when none) drawn from a fixed
# seed with a hot set and a long tail. Prints the hits, misses, evictions
# and a checksum of the values returned.
import sys

requests = 120000
if len(sys.argv) > 1:
    requests = int(sys.argv[1])


class Random:
    def __init__(self, seed):
        self.seed = seed

    def below(self, n):
        self.seed = (self.seed * 1103515245 + 12345) % 2147483648
        return (self.seed // 65536) % n


class Node:
    def __init__(self, key, value):
        self.key = key
        self.value = value
        self.previous = None
        self.next = None


class Cache:
    def __init__(self, capacity):
        self.capacity = capacity
        self.nodes = {}
        # two sentinels: head.next is the most recent, tail.previous the least
        self.head = Node(-1, 0)
        self.tail = Node(-1, 0)
        self.head.next = self.tail
        self.tail.previous = self.head
        self.hits = 0
        self.misses = 0
        self.evictions = 0

    def unlink(self, node):
        node.previous.next = node.next
        node.next.previous = node.previous

    def push_front(self, node):
        node.next = self.head.next
        node.previous = self.head
        self.head.next.previous = node
        self.head.next = node

    def get(self, key):
        if key in self.nodes:
            node = self.nodes[key]
            self.unlink(node)
            self.push_front(node)
            self.hits += 1
            return node.value
        self.misses += 1
        value = slow_value(key)
        if len(self.nodes) >= self.capacity:
            oldest = self.tail.previous
            self.unlink(oldest)
            del self.nodes[oldest.key]
            self.evictions += 1
        node = Node(key, value)
        self.nodes[key] = node
        self.push_front(node)
        return value


def slow_value(key):
    value = key
    for i in range(20):
        value = (value * 31 + 7) % 1000003
    return value


random = Random(31337)
cache = Cache(2000)
check = 0
for i in range(requests):
    if random.below(10) < 7:
        key = random.below(1500)
    else:
        key = 1500 + random.below(50000)
    check = (check + cache.get(key)) % 1000000007
print("requests", requests, "hits", cache.hits, "misses", cache.misses, "evictions", cache.evictions)
print("cached", len(cache.nodes), "checksum", check)
node = cache.head.next
recent = []
for i in range(5):
    recent.append(node.key)
    node = node.next
print("most recent", recent)
