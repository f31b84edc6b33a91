package com.quellmoor.runtime;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.Test;

/**
 * Run without the game activity's class on the class path: every advert call is skipped, and
 * the game goes on exactly as before.
 */
public class MissingHostTest {
    @Test
    public void withoutTheAdvertClassTheCallsAreSkippedAndTheGameGoesOn() throws Exception {
        boolean present = true;
        try {
            Class.forName("com.quellmoor.orvantide.Orvantide");
        } catch (ClassNotFoundException e) {
            present = false;
        }
        assertEquals("the advert class must be left off the class path", false, present);

        Path store = GameDriver.start();
        GameDriver.seconds(1);
        GameDriver.tap(432, 270);
        assertTrue(Files.readString(store).contains("\"UserConsent\": true"));
        GameDriver.seconds(10);
        GameDriver.back();
        GameDriver.seconds(1);
        GameDriver.closeQuitPopupAndRateUs();
    }
}
