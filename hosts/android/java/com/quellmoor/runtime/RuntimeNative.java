package com.quellmoor.runtime;

/**
 * The game library's entry points. The activity's GL renderer thread makes every call, in this
 * order: {@link #init} once per process, {@link #surfaceCreated} whenever its surface is created
 * (again after a lost context), then {@link #drawFrame} once per frame with the input calls in
 * between. Coordinates are surface pixels, origin top-left, y down.
 */
public final class RuntimeNative {
    static {
        System.loadLibrary("orvantide");
    }

    private RuntimeNative() {}

    public static native void init(String assetRoot, String storeFile);

    public static native void surfaceCreated(int widthPx, int heightPx);

    /** One frame of 1/60 s. */
    public static native void drawFrame();

    public static native void touchDown(int id, float xPx, float yPx);

    public static native void touchMove(int id, float xPx, float yPx);

    public static native void touchUp(int id, float xPx, float yPx);

    public static native void touchCancel(int id, float xPx, float yPx);

    public static native void backKey();

    public static native void pause();

    public static native void resume();
}
