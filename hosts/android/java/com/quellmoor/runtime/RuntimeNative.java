package com.quellmoor.runtime;

/**
 * The game library's entry points. The activity's GL renderer thread makes every call (input
 * and lifecycle calls reach it through GLSurfaceView.queueEvent): {@link #init} once per process,
 * {@link #surfaceCreated} from onSurfaceCreated (a new GL context, again after a lost one),
 * {@link #surfaceChanged} from onSurfaceChanged, then {@link #drawFrame} from onDrawFrame with
 * the other calls in between. Coordinates are surface pixels, origin top-left, y down.
 */
public final class RuntimeNative {
    static {
        System.loadLibrary("orvantide");
    }

    private RuntimeNative() {}

    /** The asset tree: a folder, or the package's zip file (stored, aligned entries). */
    public static native void init(String assetRoot, String storeFile);

    /** A new GL context is current; the renderer makes its GL objects again. */
    public static native void surfaceCreated();

    /** The surface's size; the first call launches the game, later ones only resize it. */
    public static native void surfaceChanged(int widthPx, int heightPx);

    /** System bars, cut-outs and gesture areas in pixels from each edge (default none). */
    public static native void insetsChanged(int leftPx, int topPx, int rightPx, int bottomPx);

    /**
     * Steps the game by the time since the previous frame, in whole 1/60 s frames, and draws it.
     * @param frameTimeNanos the frame's time on the monotonic clock (Choreographer's frame time)
     * @return the game frames stepped
     */
    public static native int drawFrame(long frameTimeNanos);

    public static native void touchDown(int id, float xPx, float yPx);

    public static native void touchMove(int id, float xPx, float yPx);

    public static native void touchUp(int id, float xPx, float yPx);

    public static native void touchCancel(int id, float xPx, float yPx);

    public static native void backKey();

    public static native void pause();

    public static native void resume();

    /**
     * ComponentCallbacks2.onTrimMemory's level; from TRIM_MEMORY_RUNNING_LOW up the pictures kept
     * for later scenes are dropped.
     * @return the bytes of decoded pictures the game holds afterwards
     */
    public static native long trimMemory(int level);
}
