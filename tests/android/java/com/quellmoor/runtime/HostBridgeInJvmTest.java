package com.quellmoor.runtime;

import static org.junit.Assert.assertEquals;

import com.quellmoor.orvantide.Orvantide;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import org.junit.Before;
import org.junit.Test;

/** The bridge's single call, many times over, against real classes of this VM. */
public class HostBridgeInJvmTest {
    private static final String ACTIVITY = "com/quellmoor/orvantide/Orvantide";
    private final List<String> banners = Collections.synchronizedList(new ArrayList<>());
    private volatile boolean throwing;

    @Before
    public void installAdverts() {
        Orvantide.setAdverts(new Orvantide.Adverts() {
            public void showInterstitial(String placement) {}
            public void setBannerVisibility(String visible) {
                banners.add(visible);
                if (throwing) throw new IllegalStateException("refused");
            }
        });
    }

    @Test
    public void theGamesOwnPageOpensFromThePackageAndOtherAddressesGoOutAsTheyAre() {
        List<String> opened = new ArrayList<>();
        RuntimeActivity.setUrlOpener(opened::add);
        try {
            for (String url : new String[] {"privacy.html", "https://quellmoor.example/apps",
                                            "market://details?id=com.quellmoor.orvantide",
                                            "../secret.html", "/etc/passwd", "privacy.html/..", ""})
                RuntimeActivity.openURL(url);
        } finally {
            RuntimeActivity.setUrlOpener(null);
        }
        assertEquals(List.of("file:///android_asset/privacy.html", "https://quellmoor.example/apps",
                             "market://details?id=com.quellmoor.orvantide"),
                     opened);
    }

    @Test
    public void tenThousandCallsInOneNativeFrameLeaveTheLocalReferencesFlat() {
        assertEquals(0, BridgeProbe.localRefGrowth(10000, ACTIVITY, "setAdmobBannerVisibility", "true"));
        assertEquals(10000, banners.size());
        // Skipped and throwing calls release what they made as well.
        assertEquals(0, BridgeProbe.localRefGrowth(0, ACTIVITY, "setAdmobBannerVisibility", "true"));
        assertEquals(0, BridgeProbe.localRefGrowth(100, ACTIVITY, "noSuchMethod", "true"));
        assertEquals(0, BridgeProbe.localRefGrowth(100, "com/quellmoor/NoSuchActivity", "x", "true"));
        throwing = true;
        assertEquals(0, BridgeProbe.localRefGrowth(100, ACTIVITY, "setAdmobBannerVisibility", "true"));
    }

    @Test
    public void aMissingClassOrMethodIsSkippedAndTheNextCallWorks() {
        assertEquals(0, BridgeProbe.callHost(50, "com/quellmoor/NoSuchActivity", "setAdmobBannerVisibility", "true"));
        assertEquals(0, BridgeProbe.callHost(50, ACTIVITY, "noSuchMethod", "true"));
        assertEquals(0, BridgeProbe.callHost(50, "not a class path", "x", "true"));
        assertEquals(1, BridgeProbe.callHost(1, ACTIVITY, "setAdmobBannerVisibility", "true"));
        assertEquals(List.of("true"), banners);
    }

    @Test
    public void aThrowingMethodIsClearedEveryTime() {
        throwing = true;
        assertEquals(100, BridgeProbe.callHost(100, ACTIVITY, "setAdmobBannerVisibility", "true"));
        assertEquals(100, banners.size());
    }

    @Test
    public void everyCharacterOfTheArgumentArrives() {
        String text = "caf\u00e9 \u4e2d \ud83d\ude00 market://details?id=x";
        assertEquals(1, BridgeProbe.callHost(1, ACTIVITY, "setAdmobBannerVisibility", text));
        assertEquals(List.of(text), banners);
    }

    @Test
    public void aThreadTheVmDidNotStartAttachesAndCalls() {
        assertEquals(500, BridgeProbe.callHostFromNativeThread(500, ACTIVITY, "setAdmobBannerVisibility", "true"));
        assertEquals(500, banners.size());
    }
}
