package com.quellmoor.runtime;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.util.ArrayList;
import java.util.List;
import org.junit.Test;

/**
 * What an activity's lifecycle does to the library: frame times at any refresh rate, the banner's
 * strip and the system's insets, pause in the middle of a touch, a memory warning, and the end.
 * One process, one game, so one test walks through it in order.
 */
public class LifecycleInJvmTest {
    private static final String CLICK = "playEffect sounds/click.mp3 false";

    private static int refreshes(int count, long nanos) {
        int frames = 0;
        for (int i = 0; i < count; ++i) frames += GameDriver.refresh(nanos);
        return frames;
    }

    @Test
    public void refreshRatesStripPauseTrimAndTheEnd() throws Exception {
        GameDriver.start();
        // Every sound is handed over before the first one plays.
        String preload = GameDriver.sounds.get(0);
        assertTrue(preload, preload.startsWith("preload "));
        List<String> files = List.of(preload.substring("preload ".length()).split(","));
        assertTrue(files.toString(), files.contains("sounds/click.mp3") && files.contains("sounds/bg.mp3"));
        assertTrue(files.toString(), files.contains("sounds/Car Crash.wav"));
        assertEquals("playMusic sounds/bg.mp3 true", GameDriver.sounds.get(1));

        // A second of refreshes at each rate is a second of game; a stall catches up 8 frames at most.
        assertEquals(60, refreshes(120, 8_333_333L));
        assertEquals(60, refreshes(90, 11_111_111L));
        assertEquals(60, refreshes(30, 33_333_333L));
        assertEquals(60, refreshes(60, GameDriver.FRAME_NANOS));
        assertEquals(8, GameDriver.refresh(2_000_000_000L));
        assertEquals(0, GameDriver.refresh(-5_000_000L));
        assertEquals(1, GameDriver.refresh(5_000_000L + GameDriver.FRAME_NANOS));

        // Consent, then the main menu once its opening is over and its buttons are in place.
        GameDriver.tap(432, 270);
        GameDriver.seconds(12);

        // The banner's strip at the bottom of the surface, where rate-us would be if the game
        // covered the whole surface: neither a tap nor a press that slides onto the button reaches it.
        float[] rateUs = GameDriver.toSurface(158, 67);
        int[] game = GameDriver.gameArea();
        float stripY = game[1] + game[3] + 20;
        assertTrue(stripY < GameDriver.HEIGHT);
        GameDriver.tapSurface(rateUs[0], GameDriver.HEIGHT - 30);
        GameDriver.tapSurface(rateUs[0], stripY);
        // Where rate-us is when the game covers the surface: inside the strip now.
        float coveredY = GameDriver.HEIGHT - 67f * GameDriver.HEIGHT / 960f;
        assertTrue(coveredY > game[1] + game[3]);
        GameDriver.tapSurface(rateUs[0], coveredY);
        RuntimeNative.touchDown(2, rateUs[0], stripY);
        GameDriver.frame();
        RuntimeNative.touchMove(2, rateUs[0], rateUs[1]);
        GameDriver.frame();
        RuntimeNative.touchUp(2, rateUs[0], rateUs[1]);
        GameDriver.seconds(0.5);
        assertEquals(0, GameDriver.count(CLICK));
        assertEquals(List.of(), GameDriver.urls);

        // Status bar and gesture bar: the game and its strip move inside them, the bars take nothing.
        GameDriver.resize(GameDriver.WIDTH, GameDriver.HEIGHT, 0, 96, 0, 63);
        GameDriver.frame();
        game = GameDriver.gameArea();
        GameDriver.tapSurface(GameDriver.toSurface(158, 67)[0], GameDriver.HEIGHT - 30);
        GameDriver.tapSurface(GameDriver.toSurface(158, 67)[0], game[1] + game[3] + 20);
        GameDriver.seconds(0.5);
        assertEquals(0, GameDriver.count(CLICK));
        rateUs = GameDriver.toSurface(158, 67);
        GameDriver.tapSurface(rateUs[0], rateUs[1]);
        GameDriver.seconds(0.5);
        assertEquals(1, GameDriver.count(CLICK));
        // The store page opens once a grown-up has answered the game's gate.
        assertEquals(0, GameDriver.urls.size());
        GameDriver.passGate();
        assertEquals(1, GameDriver.urls.size());

        // A finger on the maker button (which answers on lifting) when the activity pauses: the
        // touch ends there and then, so lifting it after coming back opens nothing. Lifting it
        // without a pause between opens the privacy page.
        float[] maker = GameDriver.toSurface(588.8f, 48);
        RuntimeNative.touchDown(3, maker[0], maker[1]);
        GameDriver.frame();
        RuntimeNative.pause();
        GameDriver.resume();
        RuntimeNative.touchUp(3, maker[0], maker[1]);
        GameDriver.seconds(0.5);
        assertEquals(1, GameDriver.urls.size());
        GameDriver.tapSurface(maker[0], maker[1]);
        GameDriver.passGate();
        assertEquals(2, GameDriver.urls.size());

        // A memory warning: the consent screen's pictures, kept for later, go; the menu's stay
        // and it goes on answering.
        long kept = RuntimeNative.trimMemory(5);
        assertTrue("decoded bytes " + kept, kept > 0);
        assertEquals(kept, RuntimeNative.trimMemory(5));
        long trimmed = RuntimeNative.trimMemory(15);
        assertTrue(trimmed + " after, " + kept + " before", trimmed < kept && trimmed > 0);
        GameDriver.seconds(0.5);
        long clicks = GameDriver.count(CLICK);
        GameDriver.tap(158, 67);
        assertEquals(clicks + 1, GameDriver.count(CLICK));
        GameDriver.passGate();
        assertEquals(3, GameDriver.urls.size());

        // "Yes" on the quit popup: the activity is told once, the music stops for good.
        GameDriver.back();
        GameDriver.seconds(0.5);
        float[] yes = GameDriver.toSurface(199, 417);
        RuntimeNative.touchDown(1, yes[0], yes[1]);
        for (int i = 0; i < 120 && GameDriver.finishes.isEmpty(); ++i) GameDriver.refresh(GameDriver.FRAME_NANOS);
        assertEquals(List.of("finish"), GameDriver.finishes);
        assertTrue(GameDriver.sounds.contains("stopMusic"));
        assertTrue(GameDriver.sounds.contains("stopAllEffects"));

        // After the end, nothing the activity calls does anything more.
        List<String> soundsAtEnd = new ArrayList<>(GameDriver.sounds);
        assertEquals(0, refreshes(60, GameDriver.FRAME_NANOS));
        RuntimeNative.pause();
        RuntimeNative.resume();
        RuntimeNative.backKey();
        RuntimeNative.touchUp(1, yes[0], yes[1]);
        RuntimeNative.touchDown(1, rateUs[0], rateUs[1]);
        RuntimeNative.touchUp(1, rateUs[0], rateUs[1]);
        assertEquals(0, RuntimeNative.trimMemory(80));
        RuntimeNative.surfaceCreated();
        RuntimeNative.surfaceChanged(1200, 1920);
        assertEquals(0, refreshes(60, GameDriver.FRAME_NANOS));
        assertEquals(soundsAtEnd, GameDriver.sounds);
        assertEquals(List.of("finish"), GameDriver.finishes);
        assertEquals(3, GameDriver.urls.size());
    }
}
