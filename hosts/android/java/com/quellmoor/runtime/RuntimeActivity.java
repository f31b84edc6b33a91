package com.quellmoor.runtime;

/**
 * The runtime's side of the activity. On a device the activity installs an opener that starts a
 * view intent behind the parental gate, and a finisher that ends the activity; until they are
 * installed, requests are dropped.
 */
public class RuntimeActivity {
    /** Opens a web or store page; called on the game's thread, so it must only post the work. */
    public interface UrlOpener {
        void open(String url);
    }

    /** Ends the activity; called on the game's thread once the game has ended. */
    public interface Finisher {
        void finish();
    }

    private static volatile UrlOpener opener;
    private static volatile Finisher finisher;

    public static void setUrlOpener(UrlOpener newOpener) {
        opener = newOpener;
    }

    public static void setFinisher(Finisher newFinisher) {
        finisher = newFinisher;
    }

    /** Called by the game library. */
    public static void openURL(String url) {
        UrlOpener current = opener;
        if (current != null) current.open(url);
    }

    /** Called by the game library, once, when the game has ended ("Yes" on the quit popup). */
    public static void finishGame() {
        Finisher current = finisher;
        if (current != null) current.finish();
    }
}
