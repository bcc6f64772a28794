# A grid automaton over a List of Lists of Ints: the game of life on a
# 96 x 96 torus seeded from a fixed seed, stepped n generations (the
# argument, 40 when none); prints the population every ten generations and
# a checksum of the last grid.
import sys

generations = 40
if len(sys.argv) > 1:
    generations = int(sys.argv[1])


class Random:
    def __init__(self, seed):
        self.seed = seed

    def below(self, n):
        self.seed = (self.seed * 1103515245 + 12345) % 2147483648
        return (self.seed // 65536) % n


class Board:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.cells = []
        for y in range(height):
            row = []
            for x in range(width):
                row.append(0)
            self.cells.append(row)

    def seed(self, random, percent):
        for y in range(self.height):
            row = self.cells[y]
            for x in range(self.width):
                if random.below(100) < percent:
                    row[x] = 1

    def neighbours(self, x, y):
        count = 0
        for dy in range(-1, 2):
            row = self.cells[(y + dy) % self.height]
            for dx in range(-1, 2):
                if dx != 0 or dy != 0:
                    count += row[(x + dx) % self.width]
        return count

    def step(self):
        next = Board(self.width, self.height)
        for y in range(self.height):
            old = self.cells[y]
            new = next.cells[y]
            for x in range(self.width):
                n = self.neighbours(x, y)
                if n == 3 or (n == 2 and old[x] == 1):
                    new[x] = 1
        return next

    def population(self):
        total = 0
        for row in self.cells:
            for cell in row:
                total += cell
        return total

    def checksum(self):
        sum = 0
        for y in range(self.height):
            row = self.cells[y]
            for x in range(self.width):
                if row[x] == 1:
                    sum = (sum * 31 + y * self.width + x) % 1000000007
        return sum


random = Random(1234)
board = Board(96, 96)
board.seed(random, 35)
print("generation 0 population", board.population())
for g in range(1, generations + 1):
    board = board.step()
    if g % 10 == 0:
        print("generation", g, "population", board.population())
print("checksum", board.checksum())
