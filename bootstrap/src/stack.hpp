// The stacks kep0 runs on: recursion in a KEP program or in the parser
// stops with an error before the machine stack runs out, and both stacks
// are sized to what a limit on the address space leaves.
#pragma once
#include <cstddef>

namespace kep {

// Records the stack of the calling thread: size bytes below the caller.
void set_stack_extent(size_t size);
// True when less than a safety margin of the stack is left.
bool stack_nearly_exhausted();

// The share of the address space that a stack may reserve: a quarter of
// what the limit on the address space (ulimit -v) leaves the process, and
// at most most bytes; most when there is no limit. The other stack and the
// heap keep the rest.
size_t stack_share(size_t most);

}  // namespace kep
