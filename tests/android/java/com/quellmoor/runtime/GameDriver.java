package com.quellmoor.runtime;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/** Plays the game library the way an activity's renderer thread would, on a phone-sized surface. */
final class GameDriver {
    static final int WIDTH = 1080;
    static final int HEIGHT = 2340;

    /** Every sound request, as "method arg..." lines. */
    static final List<String> sounds = Collections.synchronizedList(new ArrayList<>());

    static final List<String> urls = Collections.synchronizedList(new ArrayList<>());

    private GameDriver() {}

    static Path start() throws IOException {
        RuntimeAudio.setPlayer(new RuntimeAudio.Player() {
            public void playMusic(String file, boolean loop) { sounds.add("playMusic " + file + " " + loop); }
            public void pauseMusic() { sounds.add("pauseMusic"); }
            public void resumeMusic() { sounds.add("resumeMusic"); }
            public void playEffect(int handle, String file, boolean loop) { sounds.add("playEffect " + file + " " + loop); }
            public void stopEffect(int handle) { sounds.add("stopEffect " + handle); }
            public void stopAllEffects() { sounds.add("stopAllEffects"); }
            public void pauseAllEffects() { sounds.add("pauseAllEffects"); }
            public void resumeAllEffects() { sounds.add("resumeAllEffects"); }
        });
        RuntimeActivity.setUrlOpener(urls::add);
        Path store = Files.createTempDirectory("orvantide-jvm").resolve("settings.json");
        RuntimeNative.init(System.getProperty("orvantide.assets"), store.toString());
        RuntimeNative.surfaceCreated(WIDTH, HEIGHT);
        return store;
    }

    static void seconds(double s) {
        for (long i = Math.round(s * 60); i > 0; --i) RuntimeNative.drawFrame();
    }

    /** A tap at a point of the 640 x 960 design area (origin bottom-left), in surface pixels. */
    static void tap(float x, float y) {
        float px = x * WIDTH / 640f;
        float py = (960f - y) * HEIGHT / 960f;
        RuntimeNative.touchDown(7, px, py);
        RuntimeNative.drawFrame();
        RuntimeNative.touchUp(7, px, py);
        RuntimeNative.drawFrame();
    }

    static void back() {
        RuntimeNative.backKey();
        RuntimeNative.drawFrame();
    }

    /** "No" on the quit popup, then rate-us, whose click and store page must come through. */
    static void closeQuitPopupAndRateUs() {
        tap(440, 417);
        seconds(0.5);
        long clicks = count("playEffect sounds/click.mp3 false");
        tap(158, 67);
        org.junit.Assert.assertEquals(clicks + 1, count("playEffect sounds/click.mp3 false"));
        org.junit.Assert.assertEquals(java.util.List.of("market://details?id=com.quellmoor.orvantide"), urls);
    }

    static long count(String line) {
        synchronized (sounds) {
            return sounds.stream().filter(line::equals).count();
        }
    }
}
