package com.quellmoor.runtime;

/**
 * Where the game library sends its sound. The library numbers the effects itself; a player keeps
 * the numbers so that stopEffect reaches the right sound. On a device the activity installs a
 * player built on the platform's media classes; without one the game is silent.
 */
public final class RuntimeAudio {
    public interface Player {
        /** Every sound the game may play, at launch, before any of them is played. */
        void preload(String[] files);

        void playMusic(String file, boolean loop);

        void pauseMusic();

        void resumeMusic();

        /** The game has ended: the music will not come back. */
        void stopMusic();

        void playEffect(int handle, String file, boolean loop);

        void stopEffect(int handle);

        void stopAllEffects();

        void pauseAllEffects();

        void resumeAllEffects();

        /** A grown-up's choice: off silences the music at once, and it keeps its place. */
        void setMusicOn(boolean on);

        /** A grown-up's choice: off silences every effect, playing or started later. */
        void setSoundsOn(boolean on);
    }

    private static volatile Player player;

    private RuntimeAudio() {}

    public static void setPlayer(Player newPlayer) {
        player = newPlayer;
    }

    public static void preload(String[] files) {
        Player p = player;
        if (p != null) p.preload(files);
    }

    public static void playMusic(String file, boolean loop) {
        Player p = player;
        if (p != null) p.playMusic(file, loop);
    }

    public static void pauseMusic() {
        Player p = player;
        if (p != null) p.pauseMusic();
    }

    public static void resumeMusic() {
        Player p = player;
        if (p != null) p.resumeMusic();
    }

    public static void stopMusic() {
        Player p = player;
        if (p != null) p.stopMusic();
    }

    public static void playEffect(int handle, String file, boolean loop) {
        Player p = player;
        if (p != null) p.playEffect(handle, file, loop);
    }

    public static void stopEffect(int handle) {
        Player p = player;
        if (p != null) p.stopEffect(handle);
    }

    public static void stopAllEffects() {
        Player p = player;
        if (p != null) p.stopAllEffects();
    }

    public static void pauseAllEffects() {
        Player p = player;
        if (p != null) p.pauseAllEffects();
    }

    public static void resumeAllEffects() {
        Player p = player;
        if (p != null) p.resumeAllEffects();
    }

    public static void setMusicOn(boolean on) {
        Player p = player;
        if (p != null) p.setMusicOn(on);
    }

    public static void setSoundsOn(boolean on) {
        Player p = player;
        if (p != null) p.setSoundsOn(on);
    }
}
