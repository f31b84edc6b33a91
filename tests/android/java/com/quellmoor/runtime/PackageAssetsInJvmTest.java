package com.quellmoor.runtime;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.stream.Stream;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;
import org.junit.Test;

/**
 * The game played from its package: the asset tree stored (uncompressed) under assets/ of a zip
 * whose code is compressed, as a Gradle build with noCompress packs it, given to init as
 * "base.apk!/assets".
 */
public class PackageAssetsInJvmTest {
    private static void put(ZipOutputStream zip, String name, byte[] data, boolean stored) throws IOException {
        ZipEntry entry = new ZipEntry(name);
        if (stored) {
            CRC32 crc = new CRC32();
            crc.update(data);
            entry.setMethod(ZipEntry.STORED);
            entry.setSize(data.length);
            entry.setCompressedSize(data.length);
            entry.setCrc(crc.getValue());
        }
        zip.putNextEntry(entry);
        zip.write(data);
        zip.closeEntry();
    }

    private static Path pack(Path tree) throws IOException {
        Path apk = Files.createTempDirectory("orvantide-apk").resolve("base.apk");
        try (OutputStream out = Files.newOutputStream(apk); ZipOutputStream zip = new ZipOutputStream(out);
             Stream<Path> files = Files.walk(tree)) {
            put(zip, "classes.dex", new byte[4096], false);
            for (Path file : (Iterable<Path>) files.sorted()::iterator) {
                String name = tree.relativize(file).toString();
                if (!Files.isRegularFile(file)) continue;
                put(zip, "assets/" + name, Files.readAllBytes(file), true);
            }
        }
        return apk;
    }

    @Test
    public void theGamePlaysFromThePackagesStoredAssets() throws Exception {
        Path apk = pack(Path.of(System.getProperty("orvantide.assets")));
        Path store = GameDriver.start(apk + "!/assets");
        String preload = GameDriver.sounds.get(0);
        assertTrue(preload, preload.startsWith("preload ") && preload.contains("sounds/click.mp3"));
        assertEquals(1, GameDriver.count("playMusic sounds/bg.mp3 true"));
        GameDriver.seconds(1);
        GameDriver.tap(432, 270);
        assertTrue(Files.readString(store).contains("\"UserConsent\": true"));
        GameDriver.seconds(10);
        GameDriver.back();
        GameDriver.seconds(1);
        GameDriver.closeQuitPopupAndRateUs();
    }
}
