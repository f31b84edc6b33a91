package com.quellmoor.runtime;

/** Test-only entry into the host bridge of the game library. */
final class BridgeProbe {
    static {
        System.loadLibrary("orvantide_bridge_probe");
    }

    private BridgeProbe() {}

    /** Makes `count` host calls in one native frame; returns how many found their method, or -1 if an exception was left pending. */
    static native int callHost(int count, String classPath, String method, String arg);

    /** How many more JNI local references are live after `count` calls in one native frame than before them. */
    static native long localRefGrowth(int count, String classPath, String method, String arg);

    /** The same from a native thread that attaches itself to the VM. */
    static native int callHostFromNativeThread(int count, String classPath, String method, String arg);
}
