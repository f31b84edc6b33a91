package com.quellmoor.runtime;

/**
 * The runtime's side of the activity. On a device the activity installs an opener that starts a
 * view intent, and a finisher that ends the activity; until they are installed, requests are
 * dropped. The game asks its own grown-ups' gate before it asks for a page, so a page asked for
 * here has been let through and opens at once.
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

    /**
     * Called by the game library. A page the game ships (its privacy page) is named by its file
     * name alone, and lives at the top of the package's assets; anything else is a web or store
     * address and goes out as it is.
     */
    public static void openURL(String url) {
        String resolved = resolveLink(url);
        UrlOpener current = opener;
        if (current != null && resolved != null) current.open(resolved);
    }

    /** The address to open for the game's link: null for a name that is no page of ours. */
    static String resolveLink(String url) {
        if (url == null || url.isEmpty()) return null;
        if (url.indexOf(':') >= 0) return url;
        // Only a plain file name: never a path into or out of the package.
        if (!url.matches("[A-Za-z0-9_-]+\\.html")) return null;
        return "file:///android_asset/" + url;
    }

    /** Called by the game library, once, when the game has ended ("Yes" on the quit popup). */
    public static void finishGame() {
        Finisher current = finisher;
        if (current != null) current.finish();
    }
}
