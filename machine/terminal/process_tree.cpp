/*
 * Maps each process in /proc to its parent, then walks that map down from the ancestor with a
 * stack, collecting every process below it. If /proc cannot be opened the map stays empty and the
 * result is empty.
 */
#include "machine/terminal/process_tree.hpp"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace kt {
namespace {

// The parent of `pid` from /proc/PID/stat ("pid (name) state ppid ..."; the
// name may hold blanks and parentheses, so the fields are read after the last ')').
pid_t parent_of(long pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  FILE* file = std::fopen(path, "r");
  if (!file) return -1;
  char line[512];
  // At most 511 bytes are read, leaving room for the terminator.
  const size_t got = std::fread(line, 1, sizeof line - 1, file);
  std::fclose(file);
  line[got] = 0;
  const char* after_name = std::strrchr(line, ')');
  char state;
  int parent;
  if (!after_name || std::sscanf(after_name + 1, " %c %d", &state, &parent) != 2) return -1;
  return parent;
}

}  // namespace

std::vector<pid_t> descendants_of(pid_t ancestor) {
  std::multimap<pid_t, pid_t> children;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      char* end;
      const long pid = std::strtol(entry->d_name, &end, 10);
      // Skips entries that are not wholly a positive number, such as "self".
      if (*end != 0 || pid <= 0) continue;
      const pid_t parent = parent_of(pid);
      // A process whose stat cannot be read (it may have ended meanwhile) is left out along with
      // its children.
      if (parent > 0) children.emplace(parent, static_cast<pid_t>(pid));
    }
    closedir(proc);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> next{ancestor};
  // For example, ancestor 10 with children 11 and 12, and 13 under 12, gives 11, 12, then 13.
  while (!next.empty()) {
    const pid_t parent = next.back();
    next.pop_back();
    for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
      found.push_back(it->second);
      next.push_back(it->second);
    }
  }
  return found;
}

}  // namespace kt
