/*
 * Keeps the unlocked level and the done mark of level 5 in the key-value store, writing only when
 * a value would rise, until startOver() erases both.
 */
#include "game/kit/Progress.h"

#include "runtime/app/Director.h"
#include "runtime/services/KeyValueStore.h"

namespace orv {

int Progress::CurrentLevel = 1;

void Progress::raiseLevel(int n) {
    rt::KeyValueStore& store = rt::director().store();
    // With 3 stored, n = 2 returns here and leaves CurrentLevel alone too.
    if (store.getInt("level") >= n) return;
    CurrentLevel = n;
    store.setInt("level", n);
    store.flush();
}

void Progress::markLevel5Done() {
    rt::KeyValueStore& store = rt::director().store();
    if (store.getInt("level5") >= 1) return;
    store.setInt("level5", 1);
    store.flush();
}

void Progress::startOver() {
    rt::KeyValueStore& store = rt::director().store();
    store.erase("level");
    store.erase("level5");
    store.flush();
    CurrentLevel = 1;
}

}  // namespace orv
