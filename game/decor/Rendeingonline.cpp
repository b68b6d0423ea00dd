#include "Rendeingonline.h"

#include "engine/platform/ImageDecode.h"
#include "engine/render/MeshRenderer.h"

namespace kb::game {

void Rendeingonline::start() {
    m_download = Download(engine(), url);
    m_stage = Stage::Waiting;
}

void Rendeingonline::update() {
    if (m_stage != Stage::Waiting || !m_download.isDone()) return;
    applyDownloaded();
    m_download = Download();
    applyShipped();
    m_stage = Stage::Finished;
}

void Rendeingonline::onDestroy() {
    // Dropping the handle cancels the transfer; the worker finishes on its own without touching us.
    m_download = Download();
}

void Rendeingonline::applyDownloaded() {
    const DownloadResult& r = m_download.result();
    Texture* shown = missingImageTexture(engine().assets());
    if (!r.ok) {
        logWarning("Rendeingonline: downloading " + url + " failed: " + r.error + "; showing the missing-image texture");
    } else {
        Texture* fetched = engine().assets().newTexture("downloaded " + url);
        if (decodeImage(r.bytes.data(), r.bytes.size(), *fetched, "the download of " + url)) shown = fetched;
    }
    if (auto* own = gameObject().get<MeshRenderer>()) own->mainTexture = shown;
    else logWarning("Rendeingonline: '" + gameObject().name() + "' has no MeshRenderer for the downloaded image");
}

void Rendeingonline::applyShipped() {
    // Starts as the missing-image pattern, so shipped bytes that fail to decode still show as a gap.
    Texture* shipped = engine().assets().newTexture("shipped image");
    fillMissingImage(*shipped, 4, 4);
    if (imageTA) {
        // On failure the decoder has said why, and the pattern stays.
        static_cast<void>(decodeImage(imageTA->bytes.data(), imageTA->bytes.size(), *shipped,
                                      "the shipped image " + imageTA->name));
    } else {
        logWarning("Rendeingonline: '" + gameObject().name() + "' has no imageTA to decode");
    }
    if (Newwcube) Newwcube->mainTexture = shipped;
    else logWarning("Rendeingonline: '" + gameObject().name() + "' has no Newwcube to show the shipped image");
}

void Rendeingonline::describe(ClassBuilder<Rendeingonline>& c) {
    c.field("imageTA", &Rendeingonline::imageTA).field("Newwcube", &Rendeingonline::Newwcube).field("url", &Rendeingonline::url);
}

} // namespace kb::game
