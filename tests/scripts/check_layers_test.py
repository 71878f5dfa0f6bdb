#!/usr/bin/env python3
"""The layers check on small made-up trees: each fault it is there to catch, and a clean tree."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # leave no cache in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import check_layers  # noqa: E402


class LayersCheck(unittest.TestCase):
    def run_check(self, files, libraries):
        """files: path -> list of included paths; libraries: name -> (folders' files, links)."""
        with tempfile.TemporaryDirectory() as root:
            for path, includes in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write("".join(f'#include "{i}"\n' for i in includes))
            description = os.path.join(root, "libraries.txt")
            with open(description, "w") as f:
                for name, (sources, links) in libraries.items():
                    f.write(f"library {name}\n")
                    f.writelines(f"source {os.path.join(root, s)}\n" for s in sources)
                    f.writelines(f"link {link}\n" for link in links)
            errors = io.StringIO()
            with contextlib.redirect_stderr(errors), contextlib.redirect_stdout(io.StringIO()):
                status = check_layers.main(["check_layers.py", description], root)
            return status, errors.getvalue()

    # A base library, and a rules library above it.
    FILES = {"base/a.h": [], "base/a.cpp": ["base/a.h"],
             "rules/r.h": ["base/a.h"], "rules/r.cpp": ["rules/r.h"]}
    BASE = (["base/a.h", "base/a.cpp"], [])

    def test_a_tree_whose_links_match_its_includes_passes(self):
        status, errors = self.run_check(
            self.FILES, {"base": self.BASE, "rules": (["rules/r.h", "rules/r.cpp"], ["base"])})
        self.assertEqual((status, errors), (0, ""))

    def test_faults_are_named(self):
        cases = [
            ("a link nothing is included of",
             dict(self.FILES, **{"rules/r.h": []}),
             {"base": self.BASE, "rules": (["rules/r.h", "rules/r.cpp"], ["base"])},
             "rules links base but includes nothing of it"),
            ("an include without its link",
             self.FILES,
             {"base": self.BASE, "rules": (["rules/r.h", "rules/r.cpp"], [])},
             "rules includes headers of base but does not link it"),
            ("two libraries in a cycle",
             dict(self.FILES, **{"base/a.cpp": ["base/a.h", "rules/r.h"]}),
             {"base": (["base/a.h", "base/a.cpp"], ["rules"]),
              "rules": (["rules/r.h", "rules/r.cpp"], ["base"])},
             "libraries link each other in a cycle: base, rules"),
            ("a header that belongs to no library",
             dict(self.FILES, **{"loose/l.h": [], "rules/r.cpp": ["rules/r.h", "loose/l.h"]}),
             {"base": self.BASE, "rules": (["rules/r.h", "rules/r.cpp"], ["base"])},
             "rules/r.cpp includes loose/l.h, which belongs to no library"),
            ("two units of one folder that include each other",
             dict(self.FILES, **{"base/b.h": [], "base/b.cpp": ["base/b.h", "base/a.h"],
                                 "base/a.cpp": ["base/a.h", "base/b.h"]}),
             {"base": (["base/a.h", "base/a.cpp", "base/b.h", "base/b.cpp"], []),
              "rules": (["rules/r.h", "rules/r.cpp"], ["base"])},
             "units of one folder include each other: base/a, base/b"),
        ]
        for what, files, libraries, message in cases:
            with self.subTest(what):
                status, errors = self.run_check(files, libraries)
                self.assertEqual(status, 1)
                self.assertIn(message, errors)

    def test_folders_in_a_cycle_pass_inside_one_library_only(self):
        files = {"ring/w.h": ["ring2/d.h"], "ring/w.cpp": ["ring/w.h"],
                 "ring2/d.h": [], "ring2/d.cpp": ["ring2/d.h", "ring/w.h"]}
        one = {"ring": (list(files), [])}
        self.assertEqual(self.run_check(files, one), (0, ""))
        # Split in two libraries, the same includes are a cycle across libraries.
        two = {"ring": (["ring/w.h", "ring/w.cpp"], ["ring2"]),
               "ring2": (["ring2/d.h", "ring2/d.cpp"], ["ring"])}
        status, errors = self.run_check(files, two)
        self.assertEqual(status, 1)
        self.assertIn("folders include each other in a cycle across libraries: ring, ring2", errors)


if __name__ == "__main__":
    unittest.main()
