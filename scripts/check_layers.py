#!/usr/bin/env python3
"""The folder graph as the build sees it, checked against the includes.

Reads the description of the project's libraries that CMake writes (build/libraries.txt: each
static library's sources and headers, and the project libraries it links; a header a library
does not list belongs with its source file, or to the one library of its folder) and fails when
- a library links a library whose headers none of its sources include, or includes headers of
  a library it does not link (each link list is exactly what the sources include);
- the libraries' links form a cycle;
- folders include each other in a cycle that is not inside one library (the build states the
  one ring it allows, window <-> drawable <-> control, by making it one library);
- two units (a header with its source) of one folder include each other, beyond the pairs
  named below;
- a program given with --no-sdl loads SDL, FreeType, fontconfig or X11 (checked with ldd).

Usage: check_layers.py BUILD/libraries.txt [--no-sdl PROGRAM ...]
"""
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# Units of one folder that call each other by design: the frame clock ticks the running
# windows, which register with it, and letting go of the engine lock wakes the clock; a ball
# sprite asks its game board for its neighbours, and the board owns its balls.
ALLOWED_UNIT_CYCLES = [
    {"engine/window", "engine/frame_clock", "engine/engine_lock"},
    {"screen/game_drizzle", "screen/drizzle_ball"},
]

# What a program that runs without a display must not load.
DISPLAY_LIBRARIES = re.compile(r"lib(SDL2|freetype|fontconfig|X11)", re.I)


def read_libraries(path):
    libraries = {}
    current = None
    with open(path) as f:
        for line in f:
            kind, _, value = line.rstrip("\n").partition(" ")
            if kind == "library":
                current = libraries.setdefault(value, {"sources": [], "links": set()})
            elif kind == "source":
                current["sources"].append(os.path.normpath(value))
            elif kind == "link":
                current["links"].add(value)
    return libraries


def strongly_connected(graph):
    """Tarjan's components of more than one node, each as a set."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for other in graph.get(node, ()):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            component = set()
            while True:
                other = stack.pop()
                on_stack.discard(other)
                component.add(other)
                if other == node:
                    break
            if len(component) > 1:
                found.append(component)

    sys.setrecursionlimit(100000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def check_includes(libraries, root):
    errors = []
    owner = {}  # repository-relative file -> library
    for name, library in libraries.items():
        for source in library["sources"]:
            path = os.path.relpath(source, root)
            if not path.startswith(".."):  # sources the build generates are not layers
                owner[path] = name
    # A header a library does not list belongs with its source file, or else to the one
    # library that builds the sources of its folder.
    folder_owners = {}
    for path, name in owner.items():
        folder_owners.setdefault(os.path.dirname(path), set()).add(name)
    for folder in folder_owners:
        for entry in sorted(os.listdir(os.path.join(root, folder))):
            header = os.path.join(folder, entry)
            if not entry.endswith(".h") or header in owner:
                continue
            source = os.path.splitext(header)[0] + ".cpp"
            if source in owner:
                owner[header] = owner[source]
            elif len(folder_owners[folder]) == 1:
                owner[header] = next(iter(folder_owners[folder]))

    folder_edges, unit_edges, needs = {}, {}, {name: set() for name in libraries}
    for path, library in sorted(owner.items()):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            included = INCLUDE.findall(f.read())
        for header in included:
            header = os.path.normpath(header)
            if header not in owner:
                if os.path.exists(os.path.join(root, header)):
                    errors.append(f"{path} includes {header}, which belongs to no library")
                continue
            if owner[header] != library:
                needs[library].add(owner[header])
            folder, other_folder = os.path.dirname(path), os.path.dirname(header)
            if folder != other_folder:
                folder_edges.setdefault(folder, set()).add(other_folder)
            else:
                unit, other_unit = os.path.splitext(path)[0], os.path.splitext(header)[0]
                if unit != other_unit:
                    unit_edges.setdefault(unit, set()).add(other_unit)

    for name in sorted(libraries):
        links = libraries[name]["links"]
        for extra in sorted(links - needs[name]):
            errors.append(f"{name} links {extra} but includes nothing of it")
        for missing in sorted(needs[name] - links):
            errors.append(f"{name} includes headers of {missing} but does not link it")

    link_graph = {name: library["links"] for name, library in libraries.items()}
    for cycle in strongly_connected(link_graph):
        errors.append("libraries link each other in a cycle: " + ", ".join(sorted(cycle)))

    folder_library = {}
    for path, library in owner.items():
        folder_library.setdefault(os.path.dirname(path), set()).add(library)
    for cycle in strongly_connected(folder_edges):
        held_by = set().union(*(folder_library.get(folder, set()) for folder in cycle))
        if len(held_by) > 1:
            errors.append("folders include each other in a cycle across libraries: "
                          + ", ".join(sorted(cycle)) + " (" + ", ".join(sorted(held_by)) + ")")

    for cycle in strongly_connected(unit_edges):
        if cycle not in ALLOWED_UNIT_CYCLES:
            errors.append("units of one folder include each other: " + ", ".join(sorted(cycle)))
    return errors


def check_no_display(programs):
    errors = []
    for program in programs:
        result = subprocess.run(["ldd", program], capture_output=True, text=True)
        if result.returncode != 0:
            errors.append(f"ldd {program} failed: {result.stderr.strip()}")
            continue
        for line in result.stdout.splitlines():
            if DISPLAY_LIBRARIES.search(line):
                errors.append(f"{program} loads {line.strip()}")
    return errors


def main(argv, root=os.path.dirname(os.path.dirname(os.path.abspath(__file__)))):
    if len(argv) < 2 or (len(argv) > 2 and argv[2] != "--no-sdl"):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    libraries = read_libraries(argv[1])
    if not libraries:
        print(f"{argv[1]} describes no library", file=sys.stderr)
        return 2
    errors = check_includes(libraries, root) + check_no_display(argv[3:])
    for error in errors:
        print(error, file=sys.stderr)
    if not errors:
        print(f"{len(libraries)} libraries: each links exactly what it includes, no cycle "
              "outside the ring" + (", no display library in " + " ".join(
                  os.path.basename(p) for p in argv[3:]) if argv[3:] else ""))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
