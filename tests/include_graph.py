#!/usr/bin/env python3
"""The include graph of src/ by units (a header and its source are one unit).

Prints each unit with the units it includes, then checks the layering: no
platform unit includes a program unit, and the platform's units include one
another without a cycle. Exits 1 with the offending edges or cycle otherwise.
    include_graph.py [SRC_DIR]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def units(src):
    """unit name -> set of unit names it includes; a unit is a path under src without extension."""
    graph = {}
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            unit = os.path.splitext(os.path.relpath(path, src))[0]
            edges = graph.setdefault(unit, set())
            with open(path, encoding="utf-8") as f:
                for target in INCLUDE.findall(f.read()):
                    # Quoted includes resolve beside the file first, then from src/.
                    for base in (folder, src):
                        candidate = os.path.normpath(os.path.join(base, target))
                        if os.path.isfile(candidate):
                            dep = os.path.splitext(os.path.relpath(candidate, src))[0]
                            if dep != unit:
                                edges.add(dep)
                            break
    return graph


def find_cycle(graph, nodes):
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for dep in sorted(graph.get(node, ())):
            if dep not in nodes:
                continue
            if state.get(dep) == "open":
                return stack[stack.index(dep):] + [dep]
            if dep not in state:
                found = visit(dep)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(nodes):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(__file__), "..", "src"))
    graph = units(src)
    for unit in sorted(graph):
        print("%-26s -> %s" % (unit, " ".join(sorted(graph[unit])) or "-"))

    platform = {u for u in graph if u.startswith("platform/")}
    upward = sorted("%s -> %s" % (u, d) for u in platform for d in graph[u] if d not in platform)
    cycle = find_cycle(graph, platform)
    if upward:
        print("platform units that include program units:\n  " + "\n  ".join(upward))
    if cycle:
        print("cycle among the platform's units: " + " -> ".join(cycle))
    if upward or cycle:
        return 1
    print("the platform includes no program unit and has no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
