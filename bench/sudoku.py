# Recursive backtracking over a grid: n Sudoku puzzles (the argument, 20
# when none), each a solved grid shuffled from a fixed seed with 52 of its
# 81 cells then emptied, solved by trying the digits 1 to 9 in the first
# empty cell; prints how many were solved as made, the guesses tried and a
# checksum of the solutions.
import sys

count = 20
if len(sys.argv) > 1:
    count = int(sys.argv[1])


class Random:
    def __init__(self, seed):
        self.seed = seed

    def below(self, n):
        self.seed = (self.seed * 1103515245 + 12345) % 2147483648
        return (self.seed // 65536) % n


def shuffled(items, random):
    for i in range(len(items) - 1, 0, -1):
        j = random.below(i + 1)
        t = items[i]
        items[i] = items[j]
        items[j] = t
    return items


def make_puzzle(random, holes):
    digits = shuffled([1, 2, 3, 4, 5, 6, 7, 8, 9], random)
    # rows and columns permuted within their bands
    rows = []
    for band in shuffled([0, 1, 2], random):
        for r in shuffled([0, 1, 2], random):
            rows.append(band * 3 + r)
    columns = []
    for stack in shuffled([0, 1, 2], random):
        for c in shuffled([0, 1, 2], random):
            columns.append(stack * 3 + c)
    grid = []
    for r in rows:
        line = []
        for c in columns:
            line.append(digits[(r * 3 + r // 3 + c) % 9])
        grid.append(line)
    solution = []
    for line in grid:
        solution.append(line.copy())
    emptied = 0
    while emptied < holes:
        r = random.below(9)
        c = random.below(9)
        if grid[r][c] != 0:
            grid[r][c] = 0
            emptied += 1
    return [grid, solution]


def allowed(grid, r, c, d):
    for i in range(9):
        if grid[r][i] == d or grid[i][c] == d:
            return False
    top = r - r % 3
    left = c - c % 3
    for i in range(top, top + 3):
        for j in range(left, left + 3):
            if grid[i][j] == d:
                return False
    return True


class Solver:
    def __init__(self):
        self.guesses = 0

    def solve(self, grid):
        for r in range(9):
            for c in range(9):
                if grid[r][c] == 0:
                    for d in range(1, 10):
                        if allowed(grid, r, c, d):
                            self.guesses += 1
                            grid[r][c] = d
                            if self.solve(grid):
                                return True
                            grid[r][c] = 0
                    return False
        return True


random = Random(2718)
solver = Solver()
same = 0
check = 0
for k in range(count):
    made = make_puzzle(random, 52)
    grid = made[0]
    if solver.solve(grid):
        if grid == made[1]:
            same += 1
        for r in range(9):
            check = (check * 17 + grid[r][r] * 10 + grid[r][8 - r]) % 1000000007
print("puzzles", count, "solved as made", same)
print("guesses", solver.guesses, "checksum", check)
