package com.quellmoor.runtime;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * Plays the game library the way an activity's renderer thread would, on a phone-sized surface,
 * with made-up frame times 1/60 s apart unless a test gives its own.
 */
final class GameDriver {
    static final int WIDTH = 1080;
    static final int HEIGHT = 2340;
    static final long FRAME_NANOS = 16_666_667L;

    /** Every sound request, as "method arg..." lines. */
    static final List<String> sounds = Collections.synchronizedList(new ArrayList<>());

    static final List<String> urls = Collections.synchronizedList(new ArrayList<>());

    static final List<String> finishes = Collections.synchronizedList(new ArrayList<>());

    /** The frame time last handed to drawFrame. */
    static long now = 5_000_000_000L;

    static int width = WIDTH, height = HEIGHT;
    static int insetLeft, insetTop, insetRight, insetBottom;

    private GameDriver() {}

    static Path start() throws IOException {
        return start(System.getProperty("orvantide.assets"));
    }

    static Path start(String assetRoot) throws IOException {
        RuntimeAudio.setPlayer(new RuntimeAudio.Player() {
            public void preload(String[] files) { sounds.add("preload " + String.join(",", files)); }
            public void playMusic(String file, boolean loop) { sounds.add("playMusic " + file + " " + loop); }
            public void pauseMusic() { sounds.add("pauseMusic"); }
            public void resumeMusic() { sounds.add("resumeMusic"); }
            public void stopMusic() { sounds.add("stopMusic"); }
            public void playEffect(int handle, String file, boolean loop) { sounds.add("playEffect " + file + " " + loop); }
            public void stopEffect(int handle) { sounds.add("stopEffect " + handle); }
            public void stopAllEffects() { sounds.add("stopAllEffects"); }
            public void pauseAllEffects() { sounds.add("pauseAllEffects"); }
            public void resumeAllEffects() { sounds.add("resumeAllEffects"); }
            public void setMusicOn(boolean on) { sounds.add("setMusicOn " + on); }
            public void setSoundsOn(boolean on) { sounds.add("setSoundsOn " + on); }
        });
        RuntimeActivity.setUrlOpener(urls::add);
        RuntimeActivity.setFinisher(() -> finishes.add("finish"));
        Path store = Files.createTempDirectory("orvantide-jvm").resolve("settings.json");
        RuntimeNative.init(assetRoot, store.toString());
        RuntimeNative.surfaceCreated();
        RuntimeNative.surfaceChanged(width, height);
        // The first frame only starts the library's clock.
        RuntimeNative.drawFrame(now);
        return store;
    }

    /** One refresh `nanos` after the previous one; the game frames it stepped. */
    static int refresh(long nanos) {
        now += nanos;
        return RuntimeNative.drawFrame(now);
    }

    static void frame() {
        org.junit.Assert.assertEquals(1, refresh(FRAME_NANOS));
    }

    static void seconds(double s) {
        for (long i = Math.round(s * 60); i > 0; --i) frame();
    }

    /** The game's part of the surface, as the library lays it out: {x, y, w, h}. */
    static int[] gameArea() {
        int w = width - insetLeft - insetRight;
        int usable = height - insetTop - insetBottom;
        int strip = w * 5 / 32;
        return new int[] {insetLeft, insetTop, w, usable - strip};
    }

    static void resize(int w, int h, int left, int top, int right, int bottom) {
        width = w;
        height = h;
        insetLeft = left;
        insetTop = top;
        insetRight = right;
        insetBottom = bottom;
        RuntimeNative.insetsChanged(left, top, right, bottom);
        RuntimeNative.surfaceChanged(w, h);
    }

    /** A point of the 640 x 960 design area (origin bottom-left) in surface pixels. */
    static float[] toSurface(float x, float y) {
        int[] a = gameArea();
        return new float[] {a[0] + x * a[2] / 640f, a[1] + (960f - y) * a[3] / 960f};
    }

    /** Down in one frame, up in the next, at a design point, as the headless host's tap. */
    static void tap(float x, float y) {
        float[] p = toSurface(x, y);
        tapSurface(p[0], p[1]);
    }

    static void tapSurface(float px, float py) {
        RuntimeNative.touchDown(7, px, py);
        frame();
        RuntimeNative.touchUp(7, px, py);
        frame();
    }

    /** The activity comes back: its first refresh only starts the library's clock again. */
    static void resume() {
        RuntimeNative.resume();
        org.junit.Assert.assertEquals(0, refresh(FRAME_NANOS));
    }

    static void back() {
        RuntimeNative.backKey();
        frame();
    }

    /** "No" on the quit popup, then rate-us, whose click and, past the gate, store page come through. */
    static void closeQuitPopupAndRateUs() throws IOException {
        tap(440, 417);
        seconds(0.5);
        long clicks = count("playEffect sounds/click.mp3 false");
        tap(158, 67);
        org.junit.Assert.assertEquals(clicks + 1, count("playEffect sounds/click.mp3 false"));
        org.junit.Assert.assertEquals(List.of(), urls);
        passGate();
        org.junit.Assert.assertEquals(List.of("market://details?id=com.quellmoor.orvantide"), urls);
    }

    private static final List<String> WORDS =
            List.of("zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine");

    /** The game's grown-ups' gate answered as a grown-up would: its question read, the pad tapped. */
    static void passGate() throws IOException {
        for (int question = 1; question <= 2; ++question) {
            String asked = "grown-ups' gate asks Question " + question + " of 2: ";
            String line = null;
            for (String l : Files.readAllLines(Path.of(System.getProperty("orvantide.log"))))
                if (l.contains(asked)) line = l;
            org.junit.Assert.assertNotNull("the gate asked nothing", line);
            String[] w = line.substring(line.indexOf(asked) + asked.length()).replace("?", "").split(" ");
            int answer = WORDS.indexOf(w[0]) * WORDS.indexOf(w[2]);
            for (char c : Integer.toString(answer).toCharArray()) tapKey(c - '0');
            tapKey(-1);
        }
    }

    /** A key of the gate's pad by its digit (-1: OK), at its design point. */
    private static void tapKey(int digit) {
        if (digit == -1) tap(470, 206);
        else if (digit == 0) tap(320, 206);
        else tap(170 + 150 * ((digit - 1) % 3), 530 - 108 * ((digit - 1) / 3));
    }

    static long count(String line) {
        synchronized (sounds) {
            return sounds.stream().filter(line::equals).count();
        }
    }
}
