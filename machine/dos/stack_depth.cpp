// stack_depth: the deepest stack use of a 16-bit program, from the call graph
// and frame sizes that g++ writes with -fcallgraph-info=su (.ci files; the
// link-time optimizer writes one for the whole program). Writes a linker
// script line `__stack_use = N;` for the image's size check and prints the
// deepest chain of calls.
//
//   stack_depth OUT ENTRY INDIRECT_PREFIX[,PREFIX...] [NAME=BYTES...] -- CALLGRAPH.ci...
//
// Calls through a pointer (the machine interface's virtual functions) count
// as the deepest function whose name starts with one of the prefixes; NAME=BYTES
// gives the stack use of routines written in assembler. A recursive call
// chain has no bound and is an error.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kIndirectNode = "__indirect_call";

struct Graph {
  std::map<std::string, long> frame;  // bytes each function uses, its return address included
  std::map<std::string, std::set<std::string>> calls;
};

// A function's name without the file that the optimizer puts before local ones.
std::string symbol(const std::string& title) { return title.substr(title.rfind(':') + 1); }

bool read_call_graph(const std::string& path, Graph& graph) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "stack_depth: cannot read %s\n", path.c_str());
    return false;
  }
  static const std::regex node(R"re(^node: \{ title: "([^"]+)" label: ".*\\n(\d+) bytes \(([a-z,]+)\))re");
  static const std::regex edge(R"re(^edge: \{ sourcename: "([^"]+)" targetname: "([^"]+)")re");
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, node)) {
      if (m[3] == "dynamic") {  // neither static nor bounded: alloca or a variable-length array
        std::fprintf(stderr, "stack_depth: %s uses the stack without bound\n", symbol(m[1]).c_str());
        return false;
      }
      long& bytes = graph.frame[m[1]];
      bytes = std::max(bytes, std::stol(m[2]));
    } else if (std::regex_search(line, m, edge)) {
      graph.calls[m[1]].insert(m[2]);
    }
  }
  return true;
}

// g++ emits a complete-object constructor or destructor (C1, D1) as an alias
// of the base-object one (C2, D2), which alone has a node of its own.
std::string base_object_variant(std::string name) {
  for (const char* complete : {"C1E", "D1E"}) {
    size_t at = name.rfind(complete);
    if (at != std::string::npos) name[at + 1] = '2';
  }
  return name;
}

class Depth {
 public:
  Depth(const Graph& graph, const std::string& indirect_prefixes) : graph_(graph) {
    std::istringstream list(indirect_prefixes);
    for (std::string prefix; std::getline(list, prefix, ',');) prefixes_.push_back(prefix);
  }

  // The deepest use from `function` on, or -1 after reporting the problem.
  long of(const std::string& function) {
    if (auto known = memo_.find(function); known != memo_.end()) return known->second;
    if (!on_path_.insert(function).second) {
      std::fprintf(stderr, "stack_depth: recursion through %s: no bound\n", function.c_str());
      return -1;
    }
    long own = 0;
    std::vector<std::string> callees;
    if (function == kIndirectNode) {
      for (const auto& [name, bytes] : graph_.frame) {
        if (called_indirectly(symbol(name))) callees.push_back(name);
      }
    } else {
      auto frame = graph_.frame.find(function);
      if (frame == graph_.frame.end()) frame = graph_.frame.find(base_object_variant(function));
      if (frame == graph_.frame.end()) {
        std::fprintf(stderr, "stack_depth: no stack figure for %s\n", function.c_str());
        return -1;
      }
      own = frame->second;
      auto calls = graph_.calls.find(frame->first);
      if (calls != graph_.calls.end()) {
        callees.assign(calls->second.begin(), calls->second.end());
      }
    }
    long deepest = 0;
    std::string via;
    for (const std::string& callee : callees) {
      long depth = of(callee);
      if (depth < 0) return -1;
      if (depth > deepest) {
        deepest = depth;
        via = callee;
      }
    }
    on_path_.erase(function);
    next_[function] = via;
    return memo_[function] = own + deepest;
  }

  std::string chain(const std::string& from) const {
    std::string text = symbol(from);
    for (auto at = next_.find(from); at != next_.end() && !at->second.empty(); at = next_.find(at->second)) {
      text += " > " + symbol(at->second);
    }
    return text;
  }

 private:
  bool called_indirectly(const std::string& name) const {
    return std::any_of(prefixes_.begin(), prefixes_.end(),
                       [&](const std::string& prefix) { return name.compare(0, prefix.size(), prefix) == 0; });
  }

  const Graph& graph_;
  std::vector<std::string> prefixes_;
  std::map<std::string, long> memo_;
  std::map<std::string, std::string> next_;
  std::set<std::string> on_path_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: stack_depth OUT ENTRY INDIRECT_PREFIX[,PREFIX...] [NAME=BYTES...] -- CALLGRAPH.ci...\n");
    return 2;
  }
  std::string out = argv[1], entry = argv[2], prefix = argv[3];
  Graph graph;
  int arg = 4;
  for (; arg < argc && std::string(argv[arg]) != "--"; ++arg) {
    std::string given = argv[arg];
    size_t equals = given.find('=');
    graph.frame[given.substr(0, equals)] = std::stol(given.substr(equals + 1));
  }
  for (++arg; arg < argc; ++arg) {
    if (!read_call_graph(argv[arg], graph)) return 1;
  }
  std::string start = entry;
  for (const auto& [name, bytes] : graph.frame) {
    if (symbol(name) == entry) start = name;
  }

  Depth depth(graph, prefix);
  long bytes = depth.of(start);
  if (bytes < 0) return 1;
  std::ofstream(out) << "__stack_use = " << bytes << ";\n";
  std::printf("deepest stack use %ld bytes: %s\n", bytes, depth.chain(start).c_str());
  return 0;
}
