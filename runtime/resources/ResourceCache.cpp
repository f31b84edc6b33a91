#include "resources/ResourceCache.h"

#include <cmath>

#include "resources/AtlasData.h"
#include "resources/PngCodec.h"
#include "resources/Plist.h"

namespace rt {

namespace {

constexpr int kPlaceholderSide = 64;

std::uint64_t nextTextureId() {
    static std::uint64_t next = 1;
    return next++;
}

// Reads and parses a plist file, with the reason in `error` when it cannot be had.
bool readPlistFile(const AssetFiles& files, const std::string& path, PlistValue& out, std::string& error) {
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
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return plistPath + ".png";
    return plistPath.substr(0, dot) + ".png";
}

}  // namespace

ResourceCache::ResourceCache(AssetFiles files, Log& log) : m_files(std::move(files)), m_log(log) {}

ResourceCache::~ResourceCache() = default;

void ResourceCache::setMissingAssetHandler(std::function<void(const std::string& path)> handler) {
    m_missingAssetHandler = std::move(handler);
}

void ResourceCache::reportMissing(const std::string& path, const std::string& reason) {
    if (m_reported[path]) return;
    m_reported[path] = true;
    m_log.error("cannot load asset '" + path + "': " + reason);
    if (m_missingAssetHandler) m_missingAssetHandler(path);
}

Texture* ResourceCache::addTexture(const std::string& path, Image image, bool placeholder) {
    auto texture = std::make_unique<Texture>();
    texture->id = nextTextureId();
    texture->path = path;
    texture->image = std::move(image);
    texture->placeholder = placeholder;
    Texture* raw = texture.get();
    m_ownedTextures.push_back(std::move(texture));
    return raw;
}

const Texture* ResourceCache::texture(const std::string& path) {
    auto it = m_textures.find(path);
    if (it != m_textures.end()) return it->second.get();
    std::vector<std::uint8_t> bytes;
    Image image;
    std::string error;
    bool ok = false;
    if (!m_files.read(path, bytes)) {
        error = AssetFiles::isSafePath(path) ? "file not found or unreadable" : "path outside the asset folder";
    } else {
        ok = decodePng(bytes.data(), bytes.size(), image, error);
    }
    if (!ok) {
        reportMissing(path, error);
        image = placeholderImage();
    }
    auto texture = std::make_unique<Texture>();
    texture->id = nextTextureId();
    texture->path = path;
    texture->image = std::move(image);
    texture->placeholder = !ok;
    const Texture* raw = texture.get();
    m_textures[path] = std::move(texture);
    return raw;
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
            bool border = x < 2 || y < 2 || x >= kPlaceholderSide - 2 || y >= kPlaceholderSide - 2;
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
            float dx = (x + 0.5f - radius) / radius;
            float dy = (y + 0.5f - radius) / radius;
            float d = std::sqrt(dx * dx + dy * dy);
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
    if (known != m_atlases.end()) return known->second;
    PlistValue root;
    AtlasData atlas;
    std::string error;
    if (!readPlistFile(m_files, plistPath, root, error) || !parseAtlas(root, atlas, error)) {
        reportMissing(plistPath, error);
        m_atlases[plistPath] = false;
        return false;
    }
    std::string sheetPath = atlas.textureFile.empty() ? siblingPng(plistPath)
                                                      : AssetFiles::join(AssetFiles::directoryOf(plistPath), atlas.textureFile);
    const Texture* sheet = texture(sheetPath);
    for (const AtlasFrameData& data : atlas.frames) {
        auto frame = std::make_unique<SpriteFrame>();
        frame->texture = sheet;
        frame->originalSize = data.sourceSize;
        if (sheet->placeholder) {
            // Without its sheet the frame shows the whole placeholder at the frame's usual size.
            frame->rect = Rect(0, 0, static_cast<float>(sheet->width()), static_cast<float>(sheet->height()));
        } else {
            frame->rect = data.rect;
            frame->rotated = data.rotated;
            frame->offset = data.offset;
        }
        auto& slot = m_frames[data.name];
        if (slot) m_replacedFrames.push_back(std::move(slot));
        slot = std::move(frame);
    }
    m_atlases[plistPath] = true;
    return true;
}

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
    if (!m_files.read(fntPath, bytes)) {
        reportMissing(fntPath, "file not found or unreadable");
    } else if (!parseBitmapFont(std::string(bytes.begin(), bytes.end()), font->data, error)) {
        font->data = BitmapFontData{};
        reportMissing(fntPath, error);
    } else {
        const std::string dir = AssetFiles::directoryOf(fntPath);
        for (const std::string& page : font->data.pages) font->pages.push_back(texture(AssetFiles::join(dir, page)));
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
    if (!readPlistFile(m_files, plistPath, root, error) || !parseParticleDescription(root, *description, error)) {
        reportMissing(plistPath, error);
        *description = fallbackParticleDescription();
        description->texture = softDot();
    } else {
        const std::string named = description->textureFileName.empty()
                                      ? std::string()
                                      : AssetFiles::join(AssetFiles::directoryOf(plistPath), description->textureFileName);
        if (!named.empty() && m_files.exists(named)) {
            description->texture = texture(named);
        } else if (!description->textureImageBytes.empty()) {
            Image image;
            const std::vector<std::uint8_t>& png = description->textureImageBytes;
            if (decodePng(png.data(), png.size(), image, error)) {
                description->texture = addTexture(plistPath + "#textureImageData", std::move(image), false);
            } else {
                m_log.error("particle description '" + plistPath + "': embedded picture: " + error);
            }
        } else if (!description->textureImageError.empty()) {
            m_log.error("particle description '" + plistPath + "': " + description->textureImageError);
        } else {
            m_log.error("particle description '" + plistPath + "': no picture ('" + description->textureFileName +
                        "' absent and nothing embedded); using the soft dot");
        }
        if (description->texture == nullptr) description->texture = softDot();
    }
    const ParticleDescription* raw = description.get();
    m_particles[plistPath] = std::move(description);
    return raw;
}

}  // namespace rt
