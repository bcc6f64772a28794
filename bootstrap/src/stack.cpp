#include "stack.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace kep {

static uintptr_t g_stack_floor = 0;
static constexpr size_t kMargin = size_t(1) << 20;
// Each stack takes at most this part of the address space left.
static constexpr size_t kStackShare = 4;

static uintptr_t current_address() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

void set_stack_extent(size_t size) { g_stack_floor = current_address() - size + kMargin; }

bool stack_nearly_exhausted() { return current_address() < g_stack_floor; }

// The bytes of address space the process holds: the first field of
// /proc/self/statm counts its pages. 0 when it cannot be read.
static size_t address_space_held() {
  unsigned long pages = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (fscanf(statm, "%lu", &pages) != 1) pages = 0;
  fclose(statm);
  return pages * size_t(sysconf(_SC_PAGESIZE));
}

size_t stack_share(size_t most) {
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return most;
  size_t held = address_space_held();
  size_t left = limit.rlim_cur > held ? limit.rlim_cur - held : 0;
  return std::min(most, left / kStackShare);
}

}  // namespace kep
