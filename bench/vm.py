# A bytecode interpreter: a small stack machine whose program, assembled
# from a List of instructions, counts the primes below n by trial division
# (the argument, 6000 when none) and sums i * i mod 7 along the way; the
# interpreter dispatches each instruction by an if/elif chain on its
# operation code. Prints the machine's output and the steps it took.
import sys

limit = 6000
if len(sys.argv) > 1:
    limit = int(sys.argv[1])

PUSH = 0
LOAD = 1
STORE = 2
ADD = 3
SUB = 4
MUL = 5
MOD = 6
LESS = 7
EQUAL = 8
JUMP = 9
JUMP_IF_FALSE = 10
PRINT = 11
HALT = 12


class Machine:
    def __init__(self, code):
        self.code = code
        self.stack = []
        self.variables = []
        for i in range(8):
            self.variables.append(0)
        self.output = []
        self.steps = 0

    def run(self):
        code = self.code
        stack = self.stack
        variables = self.variables
        pc = 0
        steps = 0
        while True:
            op = code[pc]
            argument = code[pc + 1]
            pc += 2
            steps += 1
            if op == PUSH:
                stack.append(argument)
            elif op == LOAD:
                stack.append(variables[argument])
            elif op == STORE:
                variables[argument] = stack.pop()
            elif op == ADD:
                b = stack.pop()
                a = stack.pop()
                stack.append(a + b)
            elif op == SUB:
                b = stack.pop()
                a = stack.pop()
                stack.append(a - b)
            elif op == MUL:
                b = stack.pop()
                a = stack.pop()
                stack.append(a * b)
            elif op == MOD:
                b = stack.pop()
                a = stack.pop()
                stack.append(a % b)
            elif op == LESS:
                b = stack.pop()
                a = stack.pop()
                if a < b:
                    stack.append(1)
                else:
                    stack.append(0)
            elif op == EQUAL:
                b = stack.pop()
                a = stack.pop()
                if a == b:
                    stack.append(1)
                else:
                    stack.append(0)
            elif op == JUMP:
                pc = argument
            elif op == JUMP_IF_FALSE:
                if stack.pop() == 0:
                    pc = argument
            elif op == PRINT:
                self.output.append(stack.pop())
            elif op == HALT:
                break
            else:
                raise ValueError("bad operation " + str(op))
        self.steps = steps


# The assembler: instructions as [operation, argument] pairs, labels
# resolved to positions in the flat code.
class Assembler:
    def __init__(self):
        self.code = []
        self.labels = {}
        self.fixups = []

    def emit(self, op, argument):
        self.code.append(op)
        self.code.append(argument)

    def jump(self, op, label):
        self.code.append(op)
        self.fixups.append([len(self.code), label])
        self.code.append(0)

    def label(self, name):
        self.labels[name] = len(self.code)

    def finish(self):
        for fixup in self.fixups:
            self.code[fixup[0]] = self.labels[fixup[1]]
        return self.code


# variables: 0 n, 1 count, 2 d, 3 prime flag, 4 limit, 5 sum
asm = Assembler()
asm.emit(PUSH, limit)
asm.emit(STORE, 4)
asm.emit(PUSH, 2)
asm.emit(STORE, 0)
asm.label("outer")
asm.emit(LOAD, 0)
asm.emit(LOAD, 4)
asm.emit(LESS, 0)
asm.jump(JUMP_IF_FALSE, "done")
asm.emit(LOAD, 5)
asm.emit(LOAD, 0)
asm.emit(LOAD, 0)
asm.emit(MUL, 0)
asm.emit(PUSH, 7)
asm.emit(MOD, 0)
asm.emit(ADD, 0)
asm.emit(STORE, 5)
asm.emit(PUSH, 1)
asm.emit(STORE, 3)
asm.emit(PUSH, 2)
asm.emit(STORE, 2)
asm.label("inner")
asm.emit(LOAD, 2)
asm.emit(LOAD, 2)
asm.emit(MUL, 0)
asm.emit(LOAD, 0)
asm.emit(PUSH, 1)
asm.emit(ADD, 0)
asm.emit(LESS, 0)
asm.jump(JUMP_IF_FALSE, "tested")
asm.emit(LOAD, 0)
asm.emit(LOAD, 2)
asm.emit(MOD, 0)
asm.emit(PUSH, 0)
asm.emit(EQUAL, 0)
asm.jump(JUMP_IF_FALSE, "next divisor")
asm.emit(PUSH, 0)
asm.emit(STORE, 3)
asm.jump(JUMP, "tested")
asm.label("next divisor")
asm.emit(LOAD, 2)
asm.emit(PUSH, 1)
asm.emit(ADD, 0)
asm.emit(STORE, 2)
asm.jump(JUMP, "inner")
asm.label("tested")
asm.emit(LOAD, 1)
asm.emit(LOAD, 3)
asm.emit(ADD, 0)
asm.emit(STORE, 1)
asm.emit(LOAD, 0)
asm.emit(PUSH, 1)
asm.emit(ADD, 0)
asm.emit(STORE, 0)
asm.jump(JUMP, "outer")
asm.label("done")
asm.emit(LOAD, 1)
asm.emit(PRINT, 0)
asm.emit(LOAD, 5)
asm.emit(PRINT, 0)
asm.emit(HALT, 0)

machine = Machine(asm.finish())
machine.run()
print("primes below", limit, ":", machine.output[0])
print("sum of squares mod 7:", machine.output[1])
print("steps", machine.steps, "code length", len(machine.code))
