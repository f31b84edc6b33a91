/*
 * Turns stored numbers into checked settings and carries changes back out to the store, the audio
 * service and the host's controls. No copy is kept in memory here: a setter writes its key first,
 * and those that affect the host then read the whole set back, so the host is shown what the store
 * now holds. Hints and gentle stop at the store, so whoever needs them has to read them again. At
 * launch adoptHostChoices has to come before read, or the settings passed to applyTo miss what the
 * host asked for.
 */
#include "game/kit/GrownUpSettings.h"

#include "runtime/app/Director.h"
#include "runtime/services/Audio.h"
#include "runtime/services/KeyValueStore.h"
#include "runtime/services/Log.h"

namespace orv {

namespace {

// Bools and ints share the store's keys, so an int is read and only 0 and 1 are taken: any
// other number was not written by us and must not turn a choice on or off by accident.
bool readSwitch(rt::KeyValueStore& store, const char* key, bool fallback, rt::Log* log) {
    // The fallback goes in as 1 or 0, so a missing key passes the check below and gives the
    // default without a warning.
    const int value = store.getInt(key, fallback ? 1 : 0);
    if (value == 0 || value == 1) return value == 1;
    if (log != nullptr)
        log->warning(std::string("setting ") + key + " has the unknown value " +
                     std::to_string(value) + "; it reads as " + (fallback ? "on" : "off"));
    return fallback;
}

ScreenFit readFit(rt::KeyValueStore& store, rt::Log* log) {
    const int value = store.getInt(GrownUpSettings::kFitKey, 0);
    // The cast relies on ScreenFit's values staying 0 and 1, the numbers kept in the store.
    if (value == 0 || value == 1) return static_cast<ScreenFit>(value);
    if (log != nullptr)
        log->warning(std::string("setting ") + GrownUpSettings::kFitKey +
                     " has the unknown value " + std::to_string(value) +
                     "; the game keeps its proportions");
    return ScreenFit::KeepProportions;
}

void writeSwitch(const char* key, bool on) {
    rt::KeyValueStore& store = rt::director().store();
    store.setBool(key, on);
    store.flush();
}

void showOn(const GrownUpSettings& s, rt::HostControls& controls) {
    // The host has one mute state for two switches: music off with sounds on still shows as
    // unmuted.
    controls.setMuted(!s.music && !s.sounds);
    controls.setStretch(s.fit == ScreenFit::Stretch);
}

void showOnHost(const GrownUpSettings& s) {
    showOn(s, rt::director().hostControls());
}

}  // namespace

GrownUpSettings GrownUpSettings::read(rt::KeyValueStore& store, rt::Log* log) {
    GrownUpSettings s;
    s.music = readSwitch(store, kMusicKey, true, log);
    s.sounds = readSwitch(store, kSoundsKey, true, log);
    s.hints = readSwitch(store, kHintsKey, true, log);
    s.gentle = readSwitch(store, kGentleKey, false, log);
    s.fit = readFit(store, log);
    return s;
}

GrownUpSettings GrownUpSettings::current() {
    return read(rt::director().store());
}

void GrownUpSettings::setMusic(bool on) {
    writeSwitch(kMusicKey, on);
    rt::director().audio().setMusicOn(on);
    showOnHost(current());
}

void GrownUpSettings::setSounds(bool on) {
    writeSwitch(kSoundsKey, on);
    rt::director().audio().setSoundsOn(on);
    showOnHost(current());
}

void GrownUpSettings::setAllSound(bool on) {
    // Each call updates the host by itself. Going from both on to both off, it is told unmuted
    // after the first and muted after the second.
    setMusic(on);
    setSounds(on);
}

void GrownUpSettings::setHints(bool on) {
    writeSwitch(kHintsKey, on);
}

void GrownUpSettings::setGentle(bool on) {
    writeSwitch(kGentleKey, on);
}

void GrownUpSettings::setFit(ScreenFit fit) {
    rt::KeyValueStore& store = rt::director().store();
    store.setInt(kFitKey, static_cast<int>(fit));
    store.flush();
    showOnHost(current());
}

void GrownUpSettings::adoptHostChoices(rt::KeyValueStore& store, const rt::LaunchOptions& launch) {
    bool wrote = false;
    const auto write = [&](const char* key, bool on) {
        store.setBool(key, on);
        wrote = true;
    };
    // One stored sound key is enough to block both writes, so a stored music choice is never
    // joined by a sounds value from the host.
    if (launch.formerMuted && !store.contains(kMusicKey) && !store.contains(kSoundsKey)) {
        write(kMusicKey, !*launch.formerMuted);
        write(kSoundsKey, !*launch.formerMuted);
    }
    if (launch.formerStretch && !store.contains(kFitKey)) {
        store.setInt(kFitKey, static_cast<int>(*launch.formerStretch ? ScreenFit::Stretch
                                                                     : ScreenFit::KeepProportions));
        wrote = true;
    }
    // Comes after the former choices so that a launch mute wins over them. It only turns things
    // off: a launch without it leaves the stored choices alone.
    if (launch.mute) {
        // Off already is left as it is, so muting every launch does not write every launch.
        const GrownUpSettings s = read(store);
        if (s.music) write(kMusicKey, false);
        if (s.sounds) write(kSoundsKey, false);
    }
    if (wrote) store.flush();
}

void GrownUpSettings::applyTo(rt::Audio& audio, rt::HostControls& controls) const {
    audio.setMusicOn(music);
    audio.setSoundsOn(sounds);
    showOn(*this, controls);
}

}  // namespace orv
