package com.quellmoor.orvantide;

/**
 * The game's activity: its advertisements. On a device the activity installs the advertising
 * network behind {@link Adverts}; the game library calls the two static methods on its thread,
 * so an implementation only posts the work to the UI thread and returns.
 */
public class Orvantide {
    public interface Adverts {
        /** A full-screen interstitial for a placement: "mid", "main" or "quit". */
        void showInterstitial(String placement);

        /** "true": show the banner. */
        void setBannerVisibility(String visible);
    }

    private static volatile Adverts adverts;

    public static void setAdverts(Adverts newAdverts) {
        adverts = newAdverts;
    }

    public static void showChartBoostInterstital(String placement) {
        Adverts current = adverts;
        if (current != null) current.showInterstitial(placement);
    }

    public static void setAdmobBannerVisibility(String visible) {
        Adverts current = adverts;
        if (current != null) current.setBannerVisibility(visible);
    }
}
