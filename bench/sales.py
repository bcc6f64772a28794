# A CSV parse with group-by: a generated sales file of n lines (the
# argument, 20000 when none) with a header, quoted customer names that hold
# commas and doubled quotes, Int quantities and Float prices, read back
# field by field and totalled by region and by product; prints the groups
# sorted by name with their counts, quantities and amounts.
import sys

rows = 20000
if len(sys.argv) > 1:
    rows = int(sys.argv[1])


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


# One line cut into fields; a field in double quotes may hold commas, and
# a doubled quote inside it stands for one.
def parse_line(line):
    if line.find("\"") < 0:
        return line.split(",")
    fields = []
    field = ""
    quoted = False
    i = 0
    size = len(line)
    while i < size:
        ch = line[i]
        if quoted:
            if ch == "\"":
                if i + 1 < size and line[i + 1] == "\"":
                    field += "\""
                    i += 1
                else:
                    quoted = False
            else:
                field += ch
        elif ch == "\"":
            quoted = True
        elif ch == ",":
            fields.append(field)
            field = ""
        else:
            field += ch
        i += 1
    fields.append(field)
    return fields


regions = ["north", "south", "east", "west", "centre"]
products = ["apples", "pears", "plums", "cherries", "figs", "dates", "limes"]
surnames = ["Smith", "Jones", "O\"Brien", "Lee", "Garcia", "Novak"]
random = Random(5)
lines = ["date,region,customer,product,quantity,price"]
for i in range(rows):
    day = 1 + random.below(28)
    region = regions[random.below(len(regions))]
    name = surnames[random.below(len(surnames))]
    initial = chr(65 + random.below(26))
    product = products[random.below(len(products))]
    quantity = 1 + random.below(20)
    cents = 50 + random.below(950)
    price = str(cents // 100) + "." + str(cents % 100 // 10) + str(cents % 10)
    customer = name + ", " + initial + "."
    if name.find("\"") >= 0:
        customer = name.replace("\"", "\"\"") + ", " + initial + "."
    lines.append("2026-03-" + str(day) + "," + region + ",\"" + customer + "\"," + product + "," + str(quantity) + "," + price)
text = "\n".join(lines) + "\n"

by_region = {}
by_product = {}
customers = {}
records = 0
for line in text.split("\n"):
    if line == "" or line.startswith("date,"):
        continue
    fields = parse_line(line)
    region = fields[1]
    customer = fields[2]
    product = fields[3]
    quantity = int(fields[4])
    amount = quantity * float(fields[5])
    records += 1
    if not (region in by_region):
        by_region[region] = [0, 0, 0.0]
    group = by_region[region]
    group[0] += 1
    group[1] += quantity
    group[2] += amount
    if not (product in by_product):
        by_product[product] = [0, 0, 0.0]
    group = by_product[product]
    group[0] += 1
    group[1] += quantity
    group[2] += amount
    customers[customer] = customers.get(customer, 0) + 1

print("records", records, "bytes", len(text), "customers", len(customers))
for table in [by_region, by_product]:
    keys = list(table.keys())
    keys.sort()
    for key in keys:
        group = table[key]
        print(key, group[0], group[1], fixed(group[2], 2))
names = list(customers.keys())
names.sort()
print("first customers", names[0], "|", names[1], "| last", names[len(names) - 1])
