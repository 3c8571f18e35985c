#!/usr/bin/env python3
"""The include graph of src/ by units (a header and its source are one unit).

Prints each unit with the units it includes, then checks the layering: no
platform unit includes a program unit; the portable platform includes no
system's folder (platform/x11, atspi, posix, windows) but reaches them only
through the seam platform/system.h, which they define; Windows' folder and
Linux's folders include none of each other; and the platform's units include
one another without a cycle. Exits 1 with the offending edges or cycle
otherwise.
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
                    # Quoted includes resolve beside the file first, then from
                    # the platform's folder, then from src/.
                    for base in (folder, os.path.join(src, "platform"), src):
                        candidate = os.path.normpath(os.path.join(base, target))
                        if os.path.isfile(candidate):
                            dep = os.path.splitext(os.path.relpath(candidate, src))[0]
                            if dep != unit:
                                edges.add(dep)
                            break
    return graph


SYSTEMS = ("x11", "atspi", "posix", "windows")


def system_of(unit):
    """The system folder a platform unit lies in, or None for a portable one."""
    parts = unit.split("/")
    if len(parts) > 2 and parts[0] == "platform" and parts[1] in SYSTEMS:
        return parts[1]
    return None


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
    into_system = sorted("%s -> %s" % (u, d) for u in platform for d in graph[u]
                         if system_of(u) is None and system_of(d) is not None)
    across = sorted("%s -> %s" % (u, d) for u in platform for d in graph[u]
                    if None not in (system_of(u), system_of(d))
                    and (system_of(u) == "windows") != (system_of(d) == "windows"))
    cycle = find_cycle(graph, platform)
    if upward:
        print("platform units that include program units:\n  " + "\n  ".join(upward))
    if into_system:
        print("portable platform units that include a system's folder:\n  " +
              "\n  ".join(into_system))
    if across:
        print("units of one system that include another's:\n  " + "\n  ".join(across))
    if cycle:
        print("cycle among the platform's units: " + " -> ".join(cycle))
    if upward or into_system or across or cycle:
        return 1
    print("the platform includes no program unit, reaches each system only through "
          "platform/system.h, and has no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
