package com.quellmoor.runtime;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import java.awt.image.BufferedImage;
import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import javax.imageio.ImageIO;
import org.junit.Test;

/**
 * The library's own drawing, read back from a GL context current on the test's thread (as
 * GLSurfaceView's is on its renderer thread), against the headless host's frames of the same
 * moments drawn by the software rasterizer at the same size: a phone with a status bar and a
 * gesture bar, and a tablet, on the consent screen, the menu and a busy scene, across a size
 * change and a lost context.
 */
public class DrawingInJvmTest {
    /** A channel may differ this much, as in the web host's comparison... */
    private static final int TOLERANCE = 16;
    /** ...in at most this share of the game's pixels. */
    private static final double MATCHING = 0.99;

    private final StringBuilder script = new StringBuilder();
    private final List<String> shots = new ArrayList<>();
    private final List<byte[]> pictures = new ArrayList<>();
    private final List<int[]> areas = new ArrayList<>();
    private final Path dir;

    public DrawingInJvmTest() throws Exception {
        String given = System.getProperty("orvantide.shots");
        dir = given != null ? Files.createDirectories(Path.of(given)) : Files.createTempDirectory("orvantide-gl");
    }

    private void run(String line) {
        script.append(line).append('\n');
        String[] w = line.split(" ");
        switch (w[0]) {
            case "wait" -> GameDriver.seconds(Double.parseDouble(w[1]));
            case "tap" -> GameDriver.tap(Float.parseFloat(w[1]), Float.parseFloat(w[2]));
            case "down", "move", "up" -> {
                float[] p = GameDriver.toSurface(Float.parseFloat(w[1]), Float.parseFloat(w[2]));
                if (w[0].equals("down")) RuntimeNative.touchDown(0, p[0], p[1]);
                if (w[0].equals("move")) RuntimeNative.touchMove(0, p[0], p[1]);
                if (w[0].equals("up")) RuntimeNative.touchUp(0, p[0], p[1]);
            }
            default -> throw new IllegalArgumentException(line);
        }
    }

    private static final String FRAME = "wait 0.0166666667";

    /** The whole surface as drawn now, and the headless host's frame of this moment asked for. */
    private void shot(String name) throws Exception {
        int[] game = GameDriver.gameArea();
        String full = name + "-" + game[2] + "x" + game[3];
        script.append("shot ").append(full).append('\n');
        shots.add(full);
        pictures.add(EglSurface.read(0, 0, GameDriver.width, GameDriver.height));
        areas.add(new int[] {game[0], game[1], game[2], game[3], GameDriver.width, GameDriver.height});
    }

    private static void resize(int w, int h, int left, int top, int right, int bottom) {
        assertNull(EglSurface.resize(w, h));
        GameDriver.resize(w, h, left, top, right, bottom);
    }

    private static void phone() {
        resize(1080, 2340, 0, 96, 0, 63);
    }

    private static void tablet() {
        resize(1200, 1920, 0, 0, 0, 0);
    }

    @Test
    public void drawsWhatTheHeadlessHostDrawsAtTwoSizesAndAfterALostContext() throws Exception {
        assertNull(EglSurface.open(GameDriver.WIDTH, GameDriver.HEIGHT));
        GameDriver.start();
        phone();

        run("wait 0.8");
        shot("consent-phone");
        tablet();
        run(FRAME);
        shot("consent-tablet");

        phone();
        run("tap 432 270");
        run("wait 10");
        shot("menu-phone");
        tablet();
        run(FRAME);
        shot("menu-tablet");

        // Into the morning, then the bathroom with the sponge scrubbing back and forth.
        run("tap 99 197");
        run("wait 1");
        run("tap 197.362228 142.745758");
        run("wait 2.05");
        run("down 60.9996796 645");
        for (int i = 0; i < 20; ++i) {
            run(FRAME);
            run(i % 2 == 0 ? "move 401 735" : "move 409 739");
        }
        run(FRAME);
        shot("busy-tablet");
        phone();
        run(FRAME);
        shot("busy-phone");

        // A lost context: until the library is told, whatever it draws is wrong...
        assertNull(EglSurface.renew(GameDriver.width, GameDriver.height));
        run(FRAME);
        shot("untold-phone");
        // ...and once told, it makes everything again and draws as before.
        RuntimeNative.surfaceCreated();
        run(FRAME);
        shot("restored-phone");
        // A memory warning takes the pictures of the screens before out of the context too.
        assertTrue(RuntimeNative.trimMemory(80) > 0);
        run("up 409 739");
        run("wait 0.5");
        shot("later-phone");

        Files.writeString(dir.resolve("frames.txt"), script.toString());
        Process reference = new ProcessBuilder(System.getProperty("orvantide.reference"),
                System.getProperty("orvantide.assets"), dir.resolve("frames.txt").toString(), dir.toString())
                .inheritIO().start();
        assertTrue(reference.waitFor(120, TimeUnit.SECONDS));
        assertEquals(0, reference.exitValue());

        for (int i = 0; i < shots.size(); ++i) {
            String name = shots.get(i);
            int[] a = areas.get(i);
            BufferedImage drawn = toImage(pictures.get(i), a[4], a[5]);
            ImageIO.write(drawn, "png", dir.resolve(name + "-gl.png").toFile());
            BufferedImage expected = ImageIO.read(dir.resolve(name + ".png").toFile());
            assertEquals(name, a[2], expected.getWidth());
            assertEquals(name, a[3], expected.getHeight());
            double share = matching(drawn, a[0], a[1], expected);
            String where = name + ": " + String.format("%.2f%%", share * 100) + " of the pixels match (pictures in " + dir + ")";
            System.out.println(where);
            if (name.startsWith("untold"))
                assertTrue(where, share < 0.9);
            else
                assertTrue(where, share > MATCHING);
            // The banner's strip and the system's bars stay black.
            assertTrue(name + ": the strip or the bars are drawn on", blackOutside(drawn, a));
        }
        EglSurface.close();
    }

    private static BufferedImage toImage(byte[] rgba, int w, int h) {
        BufferedImage image = new BufferedImage(w, h, BufferedImage.TYPE_INT_RGB);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int i = (y * w + x) * 4;
                image.setRGB(x, y, (rgba[i] & 0xff) << 16 | (rgba[i + 1] & 0xff) << 8 | (rgba[i + 2] & 0xff));
            }
        return image;
    }

    private static double matching(BufferedImage drawn, int x0, int y0, BufferedImage expected) {
        long close = 0;
        int w = expected.getWidth(), h = expected.getHeight();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int p = drawn.getRGB(x0 + x, y0 + y), q = expected.getRGB(x, y);
                int d = 0;
                for (int shift = 0; shift <= 16; shift += 8)
                    d = Math.max(d, Math.abs((p >> shift & 0xff) - (q >> shift & 0xff)));
                if (d <= TOLERANCE) ++close;
            }
        return (double) close / ((long) w * h);
    }

    private static boolean blackOutside(BufferedImage drawn, int[] a) {
        for (int y = 0; y < a[5]; y += 3)
            for (int x = 0; x < a[4]; x += 3) {
                boolean inGame = x >= a[0] && x < a[0] + a[2] && y >= a[1] && y < a[1] + a[3];
                if (!inGame && (drawn.getRGB(x, y) & 0xffffff) != 0) return false;
            }
        return true;
    }
}
