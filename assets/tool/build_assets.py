#!/usr/bin/env python3
"""Entry point: python3 assets/tool/build_assets.py --src assets --out build/assets"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from assettool.build import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main())
