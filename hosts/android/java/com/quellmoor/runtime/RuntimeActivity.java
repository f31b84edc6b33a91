package com.quellmoor.runtime;

/**
 * The runtime's side of the activity. On a device the activity installs an opener that starts a
 * view intent behind the parental gate; until one is installed, requests are dropped.
 */
public class RuntimeActivity {
    /** Opens a web or store page; called on the game's thread, so it must only post the work. */
    public interface UrlOpener {
        void open(String url);
    }

    private static volatile UrlOpener opener;

    public static void setUrlOpener(UrlOpener newOpener) {
        opener = newOpener;
    }

    /** Called by the game library. */
    public static void openURL(String url) {
        UrlOpener current = opener;
        if (current != null) current.open(url);
    }
}
