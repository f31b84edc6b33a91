#pragma once

#include <string>

namespace rt {
class Audio;
class HostControls;
class KeyValueStore;
class Log;
struct LaunchOptions;
}  // namespace rt

namespace orv {

// How the game's tall picture meets a screen of another shape.
enum class ScreenFit { KeepProportions = 0, Stretch = 1 };

// What a grown-up chooses for the child, each remembered under a key of its own. The "settings."
// prefix keeps them apart from the game's own keys, which the settings never touch.
struct GrownUpSettings {
    static constexpr const char* kMusicKey = "settings.music";
    static constexpr const char* kSoundsKey = "settings.sounds";
    static constexpr const char* kHintsKey = "settings.hints";
    static constexpr const char* kGentleKey = "settings.gentle";
    // 0 keeps the game's proportions with bands, 1 stretches it over the whole window.
    static constexpr const char* kFitKey = "settings.fit";

    bool music = true;
    bool sounds = true;
    bool hints = true;
    // The races run slower, for the youngest.
    bool gentle = false;
    ScreenFit fit = ScreenFit::KeepProportions;

    bool operator==(const GrownUpSettings&) const = default;

    // What the store holds. A value that is not one of a setting's own reads as that setting's
    // default; with a log, each such value is reported (the game does so once, at launch).
    static GrownUpSettings read(rt::KeyValueStore& store, rt::Log* log = nullptr);
    // Of the running game.
    static GrownUpSettings current();

    // Each writes its key and flushes, so a choice outlives the process; sound choices are
    // heard at once.
    static void setMusic(bool on);
    static void setSounds(bool on);
    static void setHints(bool on);
    static void setGentle(bool on);
    static void setFit(ScreenFit fit);
    // Music and sounds together, as a host's mute button turns them.
    static void setAllSound(bool on);

    // What the host was asked at launch, written into the store before it is read: a mute on the
    // command line turns music and sounds off as the corner would; a choice the host kept itself
    // before the game did (an older web page's) becomes the game's own only when the game has
    // none, so no family loses it and none overrides the game's.
    static void adoptHostChoices(rt::KeyValueStore& store, const rt::LaunchOptions& launch);

    // The music and sounds choices handed to the audio service, and what a host's own controls
    // show (its mute button, its fit).
    void applyTo(rt::Audio& audio, rt::HostControls& controls) const;
};

}  // namespace orv
