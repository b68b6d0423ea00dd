#pragma once
// A texture loader that runs once per scene start, across frames:
//  1. start():  starts downloading `url`;
//  update():    waits, frame after frame, until the download has ended, successfully or not; then
//  2.           puts the downloaded image on the MeshRenderer of its own object,
//  3.           lets the download go,
//  4.           decodes `imageTA` (an image shipped with the game) into a new texture of its own size,
//  5.           and puts that on `Newwcube`.
// A download that failed, or bytes that are not an image, give the engine's 8x8 magenta checkerboard
// "missing image" texture (and a warning line), so the failure is visible on the object rather than
// leaving its old look; the shipped image does not depend on the network and is applied either way.
// If the object is destroyed while waiting, the download is cancelled and nothing is applied.
// Textures go onto each renderer's own material, never onto a shared one.
#include "engine/core/Api.h"
#include "engine/platform/Download.h"

namespace kb {
class MeshRenderer;
}

namespace kb::game {

class Rendeingonline : public Component {
public:
    TextAsset* imageTA = nullptr;
    Ref<MeshRenderer> Newwcube;
    // The scene sets the address; the default is a web page, not an image.
    std::string url = "https://example.com/";

    // Once steps 2 to 5 have run.
    bool finished() const { return m_stage == Stage::Finished; }

    void start() override;
    void update() override;
    void onDestroy() override;
    static void describe(ClassBuilder<Rendeingonline>& c);

private:
    enum class Stage { NotStarted, Waiting, Finished };
    void applyDownloaded();
    void applyShipped();

    Stage m_stage = Stage::NotStarted;
    Download m_download;
};

} // namespace kb::game
