# An OO simulation with instances in Dictionaries: rabbits and foxes on a
# 60 x 60 torus, each an instance kept in a Dictionary by its number, with
# a second Dictionary from cells to the rabbits in them; every tick each
# creature moves, rabbits graze and breed, foxes hunt, starve and breed,
# the old die. Runs n ticks (the argument, 60 when none) and prints the
# populations every ten ticks and a summary.
import sys

ticks = 60
if len(sys.argv) > 1:
    ticks = int(sys.argv[1])

SIZE = 60


class Random:
    def __init__(self, seed):
        self.seed = seed

    def below(self, n):
        self.seed = (self.seed * 1103515245 + 12345) % 2147483648
        return (self.seed // 65536) % n


class Creature:
    def __init__(self, number, kind, x, y, energy):
        self.number = number
        self.kind = kind
        self.x = x
        self.y = y
        self.energy = energy
        self.age = 0

    def cell(self):
        return self.y * SIZE + self.x

    def move(self, random):
        step = random.below(5)
        if step == 1:
            self.x = (self.x + 1) % SIZE
        elif step == 2:
            self.x = (self.x + SIZE - 1) % SIZE
        elif step == 3:
            self.y = (self.y + 1) % SIZE
        elif step == 4:
            self.y = (self.y + SIZE - 1) % SIZE


class World:
    def __init__(self, seed):
        self.random = Random(seed)
        self.creatures = {}
        self.rabbits_at = {}
        self.next_number = 0
        self.born = {"rabbit": 0, "fox": 0}
        self.died = {"rabbit": 0, "fox": 0}
        self.eaten = 0

    def add(self, kind, x, y, energy):
        c = Creature(self.next_number, kind, x, y, energy)
        self.creatures[c.number] = c
        self.next_number += 1
        if kind == "rabbit":
            self.place(c)
        return c

    def place(self, rabbit):
        key = rabbit.cell()
        if not (key in self.rabbits_at):
            self.rabbits_at[key] = {}
        self.rabbits_at[key][rabbit.number] = rabbit

    def lift(self, rabbit):
        here = self.rabbits_at[rabbit.cell()]
        del here[rabbit.number]
        if len(here) == 0:
            del self.rabbits_at[rabbit.cell()]

    def remove(self, c):
        if c.kind == "rabbit":
            self.lift(c)
        del self.creatures[c.number]
        self.died[c.kind] += 1

    def count(self, kind):
        n = 0
        for number in self.creatures:
            if self.creatures[number].kind == kind:
                n += 1
        return n

    def tick(self):
        rabbits = self.count("rabbit")
        for number in list(self.creatures.keys()):
            if not (number in self.creatures):
                continue
            c = self.creatures[number]
            c.age += 1
            if c.kind == "rabbit":
                self.lift(c)
                c.move(self.random)
                self.place(c)
                c.energy += 2
                if c.age > 40:
                    self.remove(c)
                elif c.energy >= 12 and rabbits < 2500:
                    c.energy = c.energy // 2
                    self.add("rabbit", c.x, c.y, c.energy)
                    self.born["rabbit"] += 1
                    rabbits += 1
            else:
                c.move(self.random)
                c.energy -= 1
                key = c.cell()
                if key in self.rabbits_at:
                    here = self.rabbits_at[key]
                    for prey in list(here.keys()):
                        self.remove(here[prey])
                        self.eaten += 1
                        c.energy += 6
                        break
                if c.energy <= 0 or c.age > 60:
                    self.remove(c)
                elif c.energy >= 30:
                    c.energy = c.energy // 2
                    self.add("fox", c.x, c.y, c.energy)
                    self.born["fox"] += 1


world = World(4242)
for i in range(1200):
    x = world.random.below(SIZE)
    y = world.random.below(SIZE)
    world.add("rabbit", x, y, 5)
for i in range(120):
    x = world.random.below(SIZE)
    y = world.random.below(SIZE)
    world.add("fox", x, y, 15)
for t in range(1, ticks + 1):
    world.tick()
    if t % 10 == 0:
        print("tick", t, "rabbits", world.count("rabbit"), "foxes", world.count("fox"), "occupied cells", len(world.rabbits_at))
print("born", world.born, "died", world.died, "eaten", world.eaten)
oldest = None
for number in world.creatures:
    c = world.creatures[number]
    if oldest is None or c.age > oldest.age:
        oldest = c
if oldest is None:
    print("no creature is left")
else:
    print("oldest", oldest.kind, oldest.number, "age", oldest.age, "at", oldest.x, oldest.y)
