"""Which built files the asset tests hold to account. Later levels extend these lists."""

# Folders of the asset list whose files must all be built.
AREAS = (
    "common/",
    "sounds/",
    "particles/",
    "main/",
    "GDPRView/",
    "selectionscene/",
    "mobilealarmscene/",
    "cleaningscene/",
    "exercise scene/",
    "drowingmanscene/",
    "lastscene/",
    "dressupscene/",
    "cardscene/",
    "gunshootingminigame/",
    "catscene/",
    "jumpingminigame/",
    "carscene/",
    "ambulanceminigame/",
)

# Single files outside those folders that are built already (shell pictures, the time font).
EXTRA_FILES = ()

# Sounds we name ourselves (the drifting and the jump sound); they are not in the asset list.
OUR_SOUNDS = ("sounds/drift.wav", "sounds/jump.mp3")

# Pictures we name ourselves (the hint hand's trail, the accident's flame and smoke, the
# grown-ups' corner); they are not in the asset list.
OUR_PICTURES = (
    "common/hintdot.png",
    "particles/flame.png",
    "particles/smoke.png",
    "common/grownups.png",
    "common/grownups-card.png",
    "common/grownups-key.png",
    "common/grownups-pill.png",
)

# Fonts we name ourselves (the grown-ups' gate and corner); they are not in the asset list.
OUR_FONTS = ("gate/label.fnt", "gate/text.fnt")

# What the hosts load from the tree beside the game's own files: the privacy page they open.
HOST_FILES = ("privacy.html",)

# Sounds the scenes start with the loop flag, and the music.
LOOPING = (
    "sounds/alarmsound.wav", "sounds/shower.wav", "sounds/brushScrub.wav", "sounds/Tooth Brushing.wav",
    "sounds/towel.wav", "sounds/Police.wav", "sounds/Human Breath Sound.wav", "sounds/firesound.wav",
    "sounds/fireextinguisher.mp3", "sounds/printsound.mp3", "sounds/bg.mp3",
)

# How loud each kind of sound is heard (dB of full scale, as checks.loudness_db measures it):
# every effect the same, the button taps (TAPS, below) a little softer, the steady background
# loops under the effects and the music under those, so no effect is lost under a loop and none
# jumps out. Sounds not named here are effects.
AMBIENCE = (
    "sounds/shower.wav", "sounds/brushScrub.wav", "sounds/Tooth Brushing.wav", "sounds/towel.wav",
    "sounds/Human Breath Sound.wav", "sounds/firesound.wav", "sounds/fireextinguisher.mp3",
    "sounds/printsound.mp3",
)
MUSIC = ("sounds/bg.mp3",)
LOUDNESS = {"effect": -14.0, "tap": -18.0, "ambience": -22.0, "music": -20.0}


def loudness_class(path):
    if path in TAPS:
        return "tap"
    return "ambience" if path in AMBIENCE else "music" if path in MUSIC else "effect"


# Button taps: they must be over quickly.
TAPS = ("sounds/click.mp3", "sounds/btn_click.mp3", "sounds/clickrope.mp3")

# The frames each atlas must hold, by the names the scenes use.
ATLAS_FRAMES = {
    "catscene/catrescuescene/cutter.plist": ["c%d.png" % i for i in range(1, 3)],
    "jumpingminigame/thief/theifrun.plist": ["t%d.png" % i for i in range(1, 7)],
    "jumpingminigame/girl/girlrun.plist": ["g%d.png" % i for i in range(1, 7)],
    "drowingmanscene/oldmanrescuescene/big/handel/reelhandel.plist": ["h%d.png" % i for i in range(1, 4)],
}


def in_scope(path):
    return path.startswith(AREAS) or path in EXTRA_FILES
