#pragma once

namespace orv {

// The saved progress: "level" (the highest unlocked level) only ever rises, `CurrentLevel`
// follows every write of it, and every write is flushed at once so a crash loses nothing.
class Progress {
public:
    // The highest unlocked level as the running game knows it; the level map reloads it.
    static int CurrentLevel;

    static constexpr int kLevels = 5;
    // Where each level starts: the level map opens these, and decodes ahead the one it shows as
    // the next.
    static constexpr const char* kFirstScenes[kLevels] = {"AlarmScene", "OrvantideDressupScene",
                                                          "CarResuceScene", "CatRescueScene",
                                                          "OldManRescueScene"};

    // Unlocks level n: writes "level" = n only when the stored value is below n.
    static void raiseLevel(int n);
    // Records that the last level is done ("level5" = 1).
    static void markLevel5Done();
    // A grown-up starts the game over: both progress keys erased (the one way "level" falls), so
    // the map shows level 1 alone; nothing else in the store changes.
    static void startOver();
};

}  // namespace orv
