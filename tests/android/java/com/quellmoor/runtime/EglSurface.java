package com.quellmoor.runtime;

/** Test-only: the GL context GLSurfaceView would make current on the renderer thread. */
final class EglSurface {
    static {
        System.loadLibrary("orvantide_egl_probe");
    }

    private EglSurface() {}

    /** A pbuffer of the surface's size made current on this thread; null, or why it failed. */
    static native String open(int width, int height);

    /** A surface of a new size for the same context, as on rotation. */
    static native String resize(int width, int height);

    /** A lost context: the old one is destroyed and a new one, with a new surface, made current. */
    static native String renew(int width, int height);

    /** RGBA rows of a part of the surface, from its top. */
    static native byte[] read(int x, int y, int width, int height);

    static native void close();
}
