#!/usr/bin/env bash
# Records the whole-game script and level 5's playthrough again and puts them in the tree. The
# chases in them are steered by test code round what comes down the road, so their lane changes
# fit the random draws of one run: when a level's timing or draws change, the checked-in copies
# stop fitting and their replay tests fail. This plays both again by code (WholeGameTest and
# Level5EndToEndTest write what they did into build/tests/game/), copies the recordings over the
# checked-in scripts, replays the whole-game script on the headless host as a check, and shows
# what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j"${JOBS:-6}" --target game_tests orvantide-headless
./build/bin/game_tests --gtest_brief=1 \
    --gtest_filter='WholeGameTest.AFreshPlayer*:Level5EndToEndTest.TheRiver*'
cp build/tests/game/whole_game.txt tests/e2e/scripts/whole_game.txt
cp build/tests/game/level5-playthrough.txt tests/game/level5/playthrough.txt
./build/bin/orvantide-headless --assets build/assets --script tests/e2e/scripts/whole_game.txt \
    --events /dev/null
git --no-pager diff --stat -- tests/e2e/scripts/whole_game.txt tests/game/level5/playthrough.txt
