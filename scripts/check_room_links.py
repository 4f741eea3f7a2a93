#!/usr/bin/env python3
"""Lists every call (or use of a variable) in the editor's rooms that reaches
a room above the caller's, from the rooms' object files.

Usage: check_room_links.py ROOM=OBJECTS [ROOM=OBJECTS ...]
OBJECTS is the room's object files separated by ";" (CMake's
$<TARGET_OBJECTS:...>). The ranks are editor_rooms.py's, as for the include
guard. Prints one line per reference and exits 1 when any exist.
"""
import os
import subprocess
import sys

from editor_rooms import rank_of


def symbols(objects):
    """Global symbols each object defines, and those it leaves undefined."""
    defined = {obj: set() for obj in objects}
    undefined = {obj: set() for obj in objects}
    if not objects:
        return defined, undefined
    # One nm for the room; -A puts the object's name before each symbol.
    out = subprocess.run(["nm", "-A", "-C", "-g"] + objects, capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        obj, _, rest = line.partition(":")
        if obj not in defined:
            continue
        rest = rest.strip()
        if rest.startswith("U "):
            undefined[obj].add(rest[2:].strip())
            continue
        fields = rest.split(None, 2)
        if len(fields) == 3 and fields[1] in "TDBR":
            defined[obj].add(fields[2])
    return defined, undefined


def source_of(obj):
    """editor/<room>/<file> for an object file of a room's library."""
    tail = obj.split(".dir/", 1)[-1]
    return os.path.normpath("editor/" + (tail[:-2] if tail.endswith(".o") else tail))


def main():
    rooms = {}
    for arg in sys.argv[1:]:
        room, _, objects = arg.partition("=")
        rooms[room] = [o for o in objects.split(";") if o]
    owner = {}
    uses = {}
    for room, objects in rooms.items():
        defined, uses[room] = symbols(objects)
        for obj, names in defined.items():
            for name in names:
                owner.setdefault(name, (room, obj))
    problems = []
    for room in sorted(rooms):
        rank = rank_of(room)
        for obj, names in sorted(uses[room].items()):
            for name in sorted(names):
                if name not in owner:
                    continue
                target, where = owner[name]
                if target != room and rank_of(target) > rank:
                    problems.append(f"{source_of(obj)}: {room} uses {name} of {source_of(where)} ({target})")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} use(s) reach a room above their own (see editor/README.md)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
