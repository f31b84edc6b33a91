/*
 * Turns asset paths into textures, sprite frames, fonts and particle descriptions, and keeps each
 * result, failures included, so that asking again is a map lookup. Atlas sheets, font pages and
 * named particle pictures all come through texture(), whose misses go to decode(), which takes a
 * worker's result or decodes on the spot. Decoded bytes are counted twice in step: m_decodedBytes
 * for this cache, and m_bytes, which the workers share. releaseUnused() ends an epoch by emptying
 * pixels while the Texture objects stay, so makeResident() has to run on a list before it is
 * drawn.
 */
#include "runtime/resources/ResourceCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/resources/AtlasData.h"
#include "runtime/resources/Plist.h"
#include "runtime/resources/PngCodec.h"
#include "runtime/resources/PngDecoder.h"
#include "runtime/resources/SoundCheck.h"

namespace rt {

namespace {

constexpr int kPlaceholderSide = 64;

// Ids start at 1 and are not handed out twice, even across several caches, because the counter is
// one static for the process. It is a plain integer, so textures have to be made on one thread. A
// picture decoded again by reload() keeps its id.
std::uint64_t nextTextureId() {
    static std::uint64_t next = 1;
    return next++;
}

// Reads and parses a plist file, with the reason in `error` when it cannot be had.
bool readPlistFile(const AssetSource& files, const std::string& path, PlistValue& out,
                   std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!files.read(path, bytes)) {
        error = "file not found or unreadable";
        return false;
    }
    std::string text(bytes.begin(), bytes.end());
    return parsePlist(text, out, error);
}

// "sheet.plist" -> "sheet.png": the sheet's usual name when an atlas does not name it.
std::string siblingPng(const std::string& plistPath) {
    std::size_t dot = plistPath.find_last_of('.');
    std::size_t slash = plistPath.find_last_of('/');
    // A dot before the last slash belongs to a folder: "art.v2/sheet" becomes "art.v2/sheet.png",
    // where cutting at the dot would give "art.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return plistPath + ".png";
    return plistPath.substr(0, dot) + ".png";
}

}  // namespace

// The log is held by reference, so it must outlive the cache.
ResourceCache::ResourceCache(std::shared_ptr<const AssetSource> files, Log& log)
    : m_files(std::move(files)), m_log(log) {}

ResourceCache::ResourceCache(AssetFiles files, Log& log)
    : ResourceCache(std::make_shared<AssetFiles>(std::move(files)), log) {}

// Members go in reverse order of declaration, so the workers in m_ahead are destroyed before
// m_bytes and m_files.
ResourceCache::~ResourceCache() = default;

void ResourceCache::setMissingAssetHandler(std::function<void(const std::string& path)> handler) {
    m_missingAssetHandler = std::move(handler);
}

void ResourceCache::reportMissing(const std::string& path, const std::string& reason) {
    // The first reason given for a path is the one logged; later ones are dropped. The mark is set
    // before the handler runs, so a handler that asks for the same path again does not come back
    // here.
    if (m_reported[path]) return;
    m_reported[path] = true;
    m_log.error("cannot load asset '" + path + "': " + reason);
    if (m_missingAssetHandler) m_missingAssetHandler(path);
}

// An empty string means the sound is usable. The call inside is qualified because the bare name
// would find this member first.
std::string ResourceCache::soundProblem(const std::string& path) const {
    // Only the start is read, up to the first sound data: reading whole sounds here cost a frame
    // its budget.
    return rt::soundProblem(*m_files, path);
}

void ResourceCache::checkSoundsAhead(const std::string& folder) {
    for (const char* suffix : {".wav", ".mp3", ".ogg"}) {
        // A path that checkSound() has already judged is skipped: it answers from m_soundsChecked
        // first, so an entry made here would never be taken out.
        for (const std::string& path : m_files->list(folder, suffix))
            if (!m_soundsChecked.count(path)) m_soundsAhead[path] = soundProblem(path);
    }
}

bool ResourceCache::checkSound(const std::string& path) {
    auto it = m_soundsChecked.find(path);
    if (it != m_soundsChecked.end()) return it->second;
    // Looked at ahead or now, a broken sound is reported when it is first played, so the event
    // log reads the same either way.
    auto ahead = m_soundsAhead.find(path);
    // A copy, since the next line erases the entry it may have come from.
    const std::string problem = ahead != m_soundsAhead.end() ? ahead->second : soundProblem(path);
    if (ahead != m_soundsAhead.end()) m_soundsAhead.erase(ahead);
    if (!problem.empty()) reportMissing(path, problem);
    m_soundsChecked[path] = problem.empty();
    return problem.empty();
}

// Call this once for each image the cache takes on, placeholders included: a 64 x 64 one adds
// 16384 bytes. releaseUnused() takes the same amount off both counters.
void ResourceCache::countDecoded(const Image& image) {
    m_decodedBytes += image.rgba.size();
    m_bytes->add(image.rgba.size());
}

// For pictures with no file of their own to be read from again. They go to m_ownedTextures, which
// releaseUnused() does not walk, so their pixels stay. The returned pointer survives growth of the
// vector, because only the unique_ptr moves.
Texture* ResourceCache::addTexture(const std::string& path, Image image, bool placeholder) {
    // Counted before the move below, after which the image would have no bytes left to count.
    countDecoded(image);
    auto texture = std::make_unique<Texture>();
    texture->id = nextTextureId();
    texture->path = path;
    texture->image = std::move(image);
    texture->placeholder = placeholder;
    Texture* raw = texture.get();
    m_ownedTextures.push_back(std::move(texture));
    return raw;
}

std::string ResourceCache::overBudget(std::uint32_t width, std::uint32_t height) const {
    const std::size_t room = m_bytes->cacheShare();
    // Widened before multiplying, so the product is not worked out in 32 bits.
    const std::size_t need = static_cast<std::size_t>(width) * height * 4;
    // A budget of 0 means no limit. Testing need against room first keeps the unsigned room - need
    // from wrapping. With 48 MB of room, a 2048 x 2048 picture needs 16 MB and fits while at most
    // 32 MB is held.
    if (m_bytes->budget() == 0 || (need <= room && m_decodedBytes <= room - need)) return {};
    auto mb = [](std::size_t n) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(n) / (1 << 20));
        return std::string(text);
    };
    return "its " + std::to_string(width) + " x " + std::to_string(height) + " pixels (" +
           mb(need) + " decoded) would pass the " + mb(room) +
           " of pictures the loading profile holds decoded, " + mb(m_decodedBytes) + " of it held";
}

bool ResourceCache::decode(const std::string& path, Image& image, std::string& error,
                           bool budgeted) {
    // Whether a picture fits is judged here, on the asking thread, from the pictures the cache
    // holds: the same answer whether a worker decoded it ahead or not.
    bool ok = false;
    std::uint32_t w = 0, h = 0;
    // When take() has an answer, ok carries the outcome of the decode, and w and h the size to
    // weigh against the budget. Otherwise the file is decoded below, on this thread.
    if (m_ahead && m_ahead->take(path, image, error, ok, w, h)) {
        const std::string refusal =
            budgeted && w <= kMaxPngSide && h <= kMaxPngSide ? overBudget(w, h) : "";
        if (!refusal.empty()) {
            // The worker may have succeeded, so its pixels are dropped here and the budget's
            // reason replaces whatever error it left.
            image = Image{};
            error = refusal;
            return false;
        }
        return ok;
    }
    // The callback is given the picture's size and returns true to go ahead, or false with the
    // reason in why. Unbudgeted calls accept every size.
    return DecodeAhead::decodeFile(
        *m_files, path, image, error,
        [this, budgeted](std::uint32_t width, std::uint32_t height, std::string& why) {
            why = budgeted ? overBudget(width, height) : std::string();
            return why.empty();
        },
        w, h);
}

void ResourceCache::setDecodeThreads(int threads) {
    // The old workers go before new ones are made. The folder marks go too, since they record work
    // queued with the old workers and would keep those folders from being queued again.
    m_ahead.reset();
    m_foldersAhead.clear();
    if (threads > 0) m_ahead = std::make_unique<DecodeAhead>(m_files, threads, m_bytes);
}

void ResourceCache::decodeAhead(const std::vector<std::string>& pictures) {
    if (!m_ahead) return;
    auto queue = [&](const std::string& file) {
        auto known = m_textures.find(file);
        // A released picture is still in the map but has no pixels, so it is queued again. A
        // placeholder has pixels, so a path that failed is not.
        if (known == m_textures.end() || known->second.texture->image.rgba.empty())
            m_ahead->enqueue(file, m_epoch);
    };
    for (const std::string& entry : pictures) {
        static const std::string kPng = ".png";
        // The ending is matched by case and needs something before it: "a.PNG" and a bare ".png"
        // are both taken as folders to list.
        if (entry.size() > kPng.size() &&
            entry.compare(entry.size() - kPng.size(), kPng.size(), kPng) == 0) {
            queue(entry);
        } else {
            for (const std::string& file : m_files->list(entry, kPng)) queue(file);
        }
    }
}

void ResourceCache::decodeFolderAhead(const std::string& path) {
    if (!m_ahead) return;
    const std::size_t slash = path.find('/');
    // Only paths inside a folder count: "level1/bg/sky.png" gives "level1", while "sky.png" and
    // "/sky.png" queue nothing.
    if (slash == std::string::npos || slash == 0) return;
    const std::string folder = path.substr(0, slash);
    auto [at, added] = m_foldersAhead.emplace(folder, m_epoch);
    if (!added) {
        // A folder queued in epoch 3 is left alone in epochs 3 and 4; in epoch 5 the test 3 + 1 >=
        // 5 fails, so it is queued again and stamped 5.
        if (at->second + 1 >= m_epoch) return;  // queued for this scene or the one before
        at->second = m_epoch;
    }
    for (const std::string& file : m_files->list(folder, ".png")) {
        auto known = m_textures.find(file);
        // The asked-for picture itself is left out because texture() decodes it right after this
        // call.
        if (file == path ||
            (known != m_textures.end() && !known->second.texture->image.rgba.empty()))
            continue;
        m_ahead->enqueue(file, m_epoch);
    }
}

const Texture* ResourceCache::texture(const std::string& path) {
    auto it = m_textures.find(path);
    if (it != m_textures.end()) {
        // This stamp keeps the picture through the next releaseUnused(). The texture returned may
        // have been released and have no pixels yet; makeResident() brings them back when it is
        // drawn.
        it->second.lastAsked = m_epoch;
        return it->second.texture.get();
    }
    // Queued before this picture is decoded, so the workers can be busy with the rest of the
    // folder meanwhile.
    decodeFolderAhead(path);
    Image image;
    std::string error;
    const bool ok = decode(path, image, error, true);
    if (!ok) {
        reportMissing(path, error);
        // The placeholder is stored under the path like a real picture, so a failed file is not
        // tried again by later calls.
        image = placeholderImage();
    }
    countDecoded(image);
    auto texture = std::make_unique<Texture>();
    texture->id = nextTextureId();
    texture->path = path;
    texture->image = std::move(image);
    texture->placeholder = !ok;
    const Texture* raw = texture.get();
    // Stamped with the current epoch, so the release that ends it keeps the picture even if no
    // scene holds it yet.
    m_textures[path] = FileTexture{std::move(texture), m_epoch, false};
    return raw;
}

void ResourceCache::setReleaseHandler(std::function<void(std::uint64_t textureId)> handler) {
    m_releaseHandler = std::move(handler);
}

// Meant to run once per scene entry, after the new scene has asked for its pictures: what was
// asked for in the epoch now ending, or is in inUse, is kept.
void ResourceCache::releaseUnused(const std::unordered_set<const Texture*>& inUse) {
    std::vector<FileTexture*> unused;
    for (auto& [path, entry] : m_textures) {
        Texture& t = *entry.texture;
        if (entry.lastAsked == m_epoch || inUse.count(&t) != 0) {
            entry.lastUsed = m_epoch;
            continue;
        }
        // Placeholder pixels were generated, so the path could not give them back. An entry with
        // no pixels was released earlier and must not be counted off twice.
        if (entry.pinned || t.placeholder || t.image.rgba.empty()) continue;
        // Pointers into the map stay valid, as std::map does not move its entries.
        unused.push_back(&entry);
    }
    // Longest unused first; among equals the path order of the map, so every run releases the same.
    std::stable_sort(unused.begin(), unused.end(), [](const FileTexture* a, const FileTexture* b) {
        return a->lastUsed < b->lastUsed;
    });
    for (FileTexture* entry : unused) {
        // With 40 MB to keep, 60 MB held and three unused pictures of 16 MB, the first two go (44,
        // then 28 MB) and the third stays. Pictures in use count towards the total, so it can end
        // above the limit.
        if (m_decodedBytes <= m_keepDecodedBytes) break;
        Texture& t = *entry->texture;
        // Both counters are lowered while rgba still has its size. The swap below then frees the
        // buffer, which clear() could leave allocated.
        m_decodedBytes -= t.image.rgba.size();
        m_bytes->remove(t.image.rgba.size());
        // The size stays: sprites made from the picture keep their content size.
        std::vector<std::uint8_t>().swap(t.image.rgba);
        // Render lists hold const pointers; this map gives makeResident() the writable one.
        m_released[&t] = &t;
        if (m_releaseHandler) m_releaseHandler(t.id);
    }
    // From here on, requests belong to the new scene's epoch.
    ++m_epoch;
    // What the last two scenes' folders had decoded ahead and nobody asked for goes.
    if (m_ahead && m_epoch > 2) m_ahead->dropOlderThan(m_epoch - 2);
}

void ResourceCache::reload(Texture& texture) {
    Image image;
    std::string error;
    const Image& was = texture.image;
    // Sprites and atlas frames were built from the old size and trim, so a file that decodes well
    // but differs in any of them is turned down too. In that case error is empty and the message
    // below is used.
    if (!decode(texture.path, image, error, false) || image.width != was.width ||
        image.height != was.height || image.offsetX != was.offsetX ||
        image.offsetY != was.offsetY || image.sourceWidth != was.sourceWidth ||
        image.sourceHeight != was.sourceHeight) {
        // The file changed or vanished under the running game: keep the picture's size and show
        // the placeholder's colours rather than draw from nothing.
        reportMissing(texture.path,
                      error.empty()
                          ? std::string("its size or trim changed since it was first loaded")
                          : error);
        image = was;  // its pixels were released, so this copies only its size and placement
        image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
        // Gives opaque magenta: green keeps the 0 that assign() wrote.
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            image.rgba[i] = image.rgba[i + 2] = image.rgba[i + 3] = 255;
        }
    }
    // The placeholder flag is left as it was, so this texture can be released again and its file
    // tried once more.
    texture.image = std::move(image);
    countDecoded(texture.image);
}

void ResourceCache::makeResident(const RenderList& list) {
    if (m_released.empty()) return;
    for (const RenderQuad& q : list.quads()) {
        // Quads sharing a texture cost one decode: after the first, its pixels are back and the
        // rest stop here without a lookup.
        if (q.texture == nullptr || !q.texture->image.rgba.empty()) continue;
        auto found = m_released.find(q.texture);
        if (found == m_released.end()) continue;
        reload(*found->second);
        // Erased only after reload(), which always leaves pixels behind, either the file's or the
        // magenta fill.
        m_released.erase(found);
    }
}

const Texture* ResourceCache::solidWhite() {
    if (m_solidWhite == nullptr) {
        Image white;
        white.width = 1;
        white.height = 1;
        white.rgba = {255, 255, 255, 255};
        m_solidWhite = addTexture("<white>", std::move(white), false);
    }
    return m_solidWhite;
}

const Texture* ResourceCache::softDot() {
    if (m_softDot == nullptr) m_softDot = addTexture("<soft dot>", softDotImage(), false);
    return m_softDot;
}

Image ResourceCache::placeholderImage() {
    Image image;
    image.width = kPlaceholderSide;
    image.height = kPlaceholderSide;
    image.rgba.resize(static_cast<std::size_t>(kPlaceholderSide) * kPlaceholderSide * 4);
    for (int y = 0; y < kPlaceholderSide; ++y) {
        for (int x = 0; x < kPlaceholderSide; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            // The border is two pixels wide: 0, 1, 62 and 63 on each axis.
            bool border = x < 2 || y < 2 || x >= kPlaceholderSide - 2 || y >= kPlaceholderSide - 2;
            // Checks are 8 pixels wide. Pixel (10, 10) is in cell 1, 1, whose sum 2 is even, so it
            // is magenta; (10, 20) is in cell 1, 2, whose sum is odd, so it is black.
            bool magenta = ((x / 8) + (y / 8)) % 2 == 0;
            p[0] = border || magenta ? 255 : 0;
            p[1] = border ? 255 : 0;
            p[2] = border || magenta ? 255 : 0;
            p[3] = 255;
        }
    }
    return image;
}

Image ResourceCache::softDotImage() {
    constexpr int side = 32;
    Image image;
    image.width = side;
    image.height = side;
    image.rgba.resize(side * side * 4);
    const float radius = side / 2.0f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Adding 0.5 measures from pixel centres, which keeps the dot symmetric: columns 15
            // and 16 give -0.03125 and 0.03125.
            float dx = (x + 0.5f - radius) / radius;
            float dy = (y + 0.5f - radius) / radius;
            float d = std::sqrt(dx * dx + dy * dy);
            // Halfway out, at d = 0.5, this is 0.25 * 2 = 0.5, an alpha of 128. The cut at 1
            // matters: past it the formula rises again, and the corners, at about d = 1.37, would
            // show.
            float falloff = d >= 1 ? 0 : (1 - d) * (1 - d) * (1 + 2 * d);  // smooth at both ends
            std::uint8_t* p = image.pixel(x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(falloff * 255));
        }
    }
    return image;
}

bool ResourceCache::loadAtlas(const std::string& plistPath) {
    auto known = m_atlases.find(plistPath);
    // The frames are not registered again, so names that a later atlas took over stay with that
    // atlas. A broken atlas is remembered by an empty sheet path and fails again without being
    // read.
    if (known != m_atlases.end()) {
        // Loading it again counts as asking for its sheet: the scene doing so will use it.
        if (!known->second.empty()) texture(known->second);
        return !known->second.empty();
    }
    PlistValue root;
    AtlasData atlas;
    std::string error;
    if (!readPlistFile(*m_files, plistPath, root, error) || !parseAtlas(root, atlas, error)) {
        reportMissing(plistPath, error);
        m_atlases[plistPath] = std::string();
        return false;
    }
    std::string sheetPath =
        atlas.textureFile.empty()
            ? siblingPng(plistPath)
            : AssetSource::join(AssetSource::directoryOf(plistPath), atlas.textureFile);
    const Texture* sheet = texture(sheetPath);
    for (const AtlasFrameData& data : atlas.frames) {
        auto frame = std::make_unique<SpriteFrame>();
        frame->texture = sheet;
        frame->originalSize = data.sourceSize;
        // The atlas rectangle could lie outside the 64 x 64 placeholder, so it is not used, and
        // rotation and offset keep their defaults.
        if (sheet->placeholder) {
            // Without its sheet the frame shows the whole placeholder at the frame's usual size.
            frame->rect =
                Rect(0, 0, static_cast<float>(sheet->width()), static_cast<float>(sheet->height()));
        } else {
            frame->rect = data.rect;
            frame->rotated = data.rotated;
            frame->offset = data.offset;
        }
        auto& slot = m_frames[data.name];
        // Sprites may still point at the frame being replaced, so it is set aside for the cache's
        // lifetime and not destroyed.
        if (slot) m_replacedFrames.push_back(std::move(slot));
        slot = std::move(frame);
    }
    // An atlas whose sheet is missing still counts as loaded: its frames exist and draw the
    // placeholder.
    m_atlases[plistPath] = sheetPath;
    return true;
}

// Null for an unknown name, and nothing is reported.
const SpriteFrame* ResourceCache::spriteFrame(const std::string& name) const {
    auto it = m_frames.find(name);
    return it == m_frames.end() ? nullptr : it->second.get();
}

const BitmapFont* ResourceCache::font(const std::string& fntPath) {
    auto it = m_fonts.find(fntPath);
    if (it != m_fonts.end()) return it->second.get();
    auto font = std::make_unique<BitmapFont>();
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!m_files->read(fntPath, bytes)) {
        reportMissing(fntPath, "file not found or unreadable");
    } else if (!parseBitmapFont(std::string(bytes.begin(), bytes.end()), font->data, error)) {
        // Parsing may have filled part of the data before failing, so it starts over empty.
        font->data = BitmapFontData{};
        reportMissing(fntPath, error);
    } else {
        const std::string dir = AssetSource::directoryOf(fntPath);
        for (const std::string& page : font->data.pages) {
            const std::string pagePath = AssetSource::join(dir, page);
            font->pages.push_back(texture(pagePath));
            // Must follow texture(), which creates the entry; on an absent path the brackets would
            // add one with a null texture.
            m_textures[pagePath].pinned = true;
        }
    }
    const BitmapFont* raw = font.get();
    m_fonts[fntPath] = std::move(font);
    return raw;
}

const ParticleDescription* ResourceCache::particleDescription(const std::string& plistPath) {
    auto it = m_particles.find(plistPath);
    if (it != m_particles.end()) return it->second.get();
    auto description = std::make_unique<ParticleDescription>();
    PlistValue root;
    std::string error;
    if (!readPlistFile(*m_files, plistPath, root, error) ||
        !parseParticleDescription(root, *description, error)) {
        reportMissing(plistPath, error);
        *description = fallbackParticleDescription();
        description->texture = softDot();
    } else {
        const std::string named = description->textureFileName.empty()
                                      ? std::string()
                                      : AssetSource::join(AssetSource::directoryOf(plistPath),
                                                          description->textureFileName);
        // Why the description's own picture cannot be had, when it cannot.
        std::string problem;
        // Existence is tested first because texture() never returns null: for an absent file it
        // would report and give a placeholder, and the embedded picture would not get its turn. A
        // named file that exists but is broken does end as that placeholder.
        if (!named.empty() && m_files->exists(named)) {
            description->texture = texture(named);
        } else if (!description->textureImageBytes.empty()) {
            Image image;
            const std::vector<std::uint8_t>& png = description->textureImageBytes;
            std::uint32_t w = 0, h = 0;
            // A header that cannot be read, or a side over the limit, gives no refusal here and is
            // left to decodePng().
            const std::string refusal =
                readPngSize(png.data(), png.size(), w, h) && w <= kMaxPngSide && h <= kMaxPngSide
                    ? overBudget(w, h)
                    : std::string();
            if (!refusal.empty()) {
                problem = "its embedded picture: " + refusal;
            } else if (decodePng(png.data(), png.size(), image, error)) {
                description->texture =
                    addTexture(plistPath + "#textureImageData", std::move(image), false);
            } else {
                problem = "its embedded picture: " + error;
            }
        } else if (!description->textureImageError.empty()) {
            problem = description->textureImageError;
        } else if (named.empty()) {
            // Logged directly, so the missing-asset handler is not called: no file is absent.
            m_log.error("particle description '" + plistPath +
                        "': no picture named or embedded; using the soft dot");
        }
        // Named but absent, with nothing usable embedded either: a missing asset like any other,
        // drawn with the soft dot; a broken embedded picture with no name is the description's.
        if (!named.empty() && description->texture == nullptr) {
            // Reported under the picture's path, not the description's. If the embedded picture
            // was usable, the texture is set and an absent named file goes unreported.
            reportMissing(named, "the picture of particle description '" + plistPath +
                                     "' is absent" +
                                     (problem.empty() ? std::string() : ", and " + problem));
        } else if (!problem.empty()) {
            reportMissing(plistPath, problem);
        }
        // Has to come last, since the test above reads a null texture as no picture found.
        if (description->texture == nullptr) description->texture = softDot();
    }
    const ParticleDescription* raw = description.get();
    m_particles[plistPath] = std::move(description);
    return raw;
}

}  // namespace rt
