"""The sizes table of assets/README.md is the one the SVGs give today."""

import os
import subprocess
import sys
import unittest

SRC = os.environ.get("ORVANTIDE_ASSET_SRC", "")
TOOL = os.path.join(SRC, "tool", "build_assets.py")

BEGIN, END = "<!-- sizes:begin -->", "<!-- sizes:end -->"


class ReadmeTable(unittest.TestCase):
    def test_table_matches_the_svgs(self):
        table = subprocess.run([sys.executable, TOOL, "--src", SRC, "--sizes-table"],
                               capture_output=True, text=True, check=True).stdout
        with open(os.path.join(SRC, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        self.assertIn(BEGIN, readme)
        section = readme[readme.index(BEGIN) + len(BEGIN):readme.index(END)]
        self.assertEqual(section.strip(), table.strip(),
                         "assets/README.md is out of date: run build_assets.py --src assets --update-readme")


if __name__ == "__main__":
    unittest.main()
