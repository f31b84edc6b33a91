package com.quellmoor.runtime;

import static org.junit.Assert.assertEquals;

import com.quellmoor.orvantide.Orvantide;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import org.junit.Test;

/** An activity whose advert calls throw: the exception is cleared inside the call and the game goes on. */
public class ThrowingHostTest {
    private final List<String> calls = Collections.synchronizedList(new ArrayList<>());

    @Test
    public void aThrowingAdvertNeitherStopsTheGameNorLeavesAnExceptionPending() throws Exception {
        Orvantide.setAdverts(new Orvantide.Adverts() {
            public void showInterstitial(String placement) {
                calls.add("interstitial " + placement);
                throw new IllegalStateException("no advert loaded");
            }
            public void setBannerVisibility(String visible) {
                calls.add("banner " + visible);
                throw new IllegalStateException("no banner today");
            }
        });
        GameDriver.start();
        GameDriver.seconds(1);
        GameDriver.tap(432, 270);
        GameDriver.seconds(10);
        GameDriver.back();
        GameDriver.seconds(1);
        assertEquals(List.of("banner true", "interstitial quit"), calls);
        GameDriver.closeQuitPopupAndRateUs();
    }
}
