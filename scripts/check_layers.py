#!/usr/bin/env python3
"""Lists every include in the editor's product code that breaks the room order.

The order is editor_rooms.py's. Every spelling of an include is resolved to
the file it names, as the compiler would find it: quoted names beside the
including file first, then from ROOT (the include path), angle brackets from
ROOT, with "." and ".." folded. Only qt/ folders include Qt. Inside a room
the units (a header and the source of the same name) include each other
without a loop, so each room reads bottom to top too. Tests (tests/) and
benchmarks (bench/) may include anything. Prints one line per offending
include (file:line) and exits 1 when any exist.
Usage: check_layers.py [ROOT]   (ROOT holds editor/; the project by default)
"""
import os
import re
import sys

from editor_rooms import MAIN, QT, rank_of

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
QT_INCLUDE = re.compile(r'^\s*#\s*include\s*<Q')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".c")


def room_of(relative):
    """The room of a path below editor/ and its rank, or None for tests and benches."""
    parts = relative.split("/")
    if "tests" in parts or "bench" in parts:
        return None
    if len(parts) == 1:
        return ("main", MAIN)
    if "qt" in parts[:-1]:
        return (parts[0] + "/qt" if parts[0] != "qt" else "qt", QT)
    return (parts[0], rank_of(parts[0]))


def included_file(root, including, match):
    """The include's target as a path below ROOT ("editor/shell/cells.h"),
    or None when it lies outside ROOT."""
    quoted, angled = match.group(1), match.group(2)
    name = quoted if quoted is not None else angled
    if quoted is not None:
        beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if os.path.isfile(beside):
            return relative_to(root, beside)
    return relative_to(root, os.path.normpath(os.path.join(root, name)))


def relative_to(root, path):
    relative = os.path.relpath(path, root).replace(os.sep, "/")
    return None if relative.startswith("../") else relative


def find_cycle(edges):
    """One circle in a graph of include edges, as a list of nodes, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def strong_components(edges):
    """The sets of two or more nodes that all reach each other (Tarjan)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(component)

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def unit_loops(unit_edges, unit_lines):
    """One problem line per include on a loop of units inside a room."""
    problems = []
    for component in strong_components(unit_edges):
        inside = {a: {b for b in unit_edges.get(a, ()) if b in component} for a in component}
        cycle = find_cycle(inside)
        units = " -> ".join(cycle)
        for a, b in zip(cycle, cycle[1:]):
            problems.append(f"{unit_lines[(a, b)]}: {a} includes {b} in the loop {units}"
                            f" ({len(component)} units of the room include each other)")
    return sorted(problems)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    editor = os.path.join(root, "editor")
    problems = []
    sibling_edges = {}
    sibling_lines = {}
    unit_edges = {}
    unit_lines = {}
    for folder, dirs, files in os.walk(editor):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, editor).replace(os.sep, "/")
            own = room_of(relative)
            if own is None:
                continue
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    if own[1] != QT and QT_INCLUDE.match(line):
                        problems.append(f"editor/{relative}:{number}: {own[0]} includes Qt outside a qt/ folder")
                        continue
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    included = included_file(root, path, match)
                    if included is None or not included.startswith("editor/"):
                        continue
                    included = included[len("editor/"):]
                    target = room_of(included)
                    if target is None:
                        continue
                    where = f"editor/{relative}:{number}"
                    if target[0] == own[0]:
                        unit, other = os.path.splitext(relative)[0], os.path.splitext(included)[0]
                        if unit != other and own[1] != MAIN:
                            unit_edges.setdefault(unit, set()).add(other)
                            unit_lines.setdefault((unit, other), where)
                        continue
                    if target[1] > own[1]:
                        problems.append(f"{where}: {own[0]} ({own[1]}) includes "
                                        f"editor/{included} ({target[0]}, {target[1]})")
                    elif target[1] == own[1] and own[1] not in (QT, MAIN):
                        sibling_edges.setdefault(own[0], set()).add(target[0])
                        sibling_lines.setdefault((own[0], target[0]), []).append(where)
    while True:
        cycle = find_cycle(sibling_edges)
        if not cycle:
            break
        rooms = " -> ".join(cycle)
        for a, b in zip(cycle, cycle[1:]):
            for where in sibling_lines[(a, b)]:
                problems.append(f"{where}: {a} includes {b} in the circle {rooms}")
        sibling_edges[cycle[0]].discard(cycle[1])
    problems += unit_loops(unit_edges, unit_lines)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the editor's room order "
              "(see editor/README.md)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
