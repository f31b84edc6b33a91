package com.quellmoor.runtime;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import com.quellmoor.orvantide.Orvantide;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import org.junit.Test;

/** The whole library in a real VM: one process, one game, so one test walks through it in order. */
public class GameInJvmTest {
    private final List<String> calls = Collections.synchronizedList(new ArrayList<>());

    @Test
    public void consentBannerQuitAdvertSurfaceAgainAndBackground() throws Exception {
        Orvantide.setAdverts(new Orvantide.Adverts() {
            public void showInterstitial(String placement) { calls.add("interstitial " + placement); }
            public void setBannerVisibility(String visible) { calls.add("banner " + visible); }
        });
        Path store = GameDriver.start();
        assertEquals(1, GameDriver.count("playMusic sounds/bg.mp3 true"));

        // The consent popup slides in, then "I agree" in surface pixels.
        GameDriver.seconds(1);
        GameDriver.tap(432, 270);
        assertEquals(List.of("banner true"), calls);
        assertTrue(Files.readString(store).contains("\"UserConsent\": true"));

        // The main menu's back key asks for the quit advertisement before its popup.
        GameDriver.seconds(10);
        GameDriver.back();
        assertEquals(List.of("banner true", "interstitial quit"), calls);

        // A lost GL context: the surface comes again, and the game carries on where it was.
        RuntimeNative.surfaceCreated();
        RuntimeNative.surfaceChanged(GameDriver.WIDTH, GameDriver.HEIGHT);
        GameDriver.seconds(2);
        assertEquals(1, GameDriver.count("playMusic sounds/bg.mp3 true"));
        assertEquals(List.of("banner true", "interstitial quit"), calls);

        // Home button and back: the music and the effects pause and resume together.
        RuntimeNative.pause();
        for (int i = 0; i < 60; ++i) assertEquals(0, GameDriver.refresh(GameDriver.FRAME_NANOS));
        GameDriver.resume();
        assertEquals(1, GameDriver.count("pauseMusic"));
        assertEquals(1, GameDriver.count("pauseAllEffects"));
        assertEquals(1, GameDriver.count("resumeMusic"));
        assertEquals(1, GameDriver.count("resumeAllEffects"));

        // The menu still answers after all that.
        GameDriver.seconds(1);
        GameDriver.closeQuitPopupAndRateUs();
    }
}
