#pragma once
// Shows the player where to park. Over the current level's bay it puts a marker seen from
// anywhere in the lot: a tall light beam standing in the bay and a bright diamond spinning and
// bobbing above it. While the marker is off the screen (behind the camera, or past an edge), an
// arrow at the screen's edge points the way. The chase camera is given the marker as its focus, so
// its first view frames car and bay together and its other views keep the bay clear of the
// screen's top band.
//
// It finds the bay at start (the active "Finish_Point", which the level controller's start has
// just switched on; this component comes after the controller in the scene) and builds the marker
// under it, so the marker goes with the level. Everything it draws is decoration: no collider.
#include "engine/core/Api.h"

namespace kb {
class Image;
}

namespace kb::vehicle {
class ChaseCamera;
}

namespace kb::game {

class finishscript;

class BayMarker : public Component {
public:
    Ref<vehicle::ChaseCamera> Camera;
    Ref<Image> EdgeArrow; // on the driving interface; hidden while the marker is on screen
    Color BeamColor{0.25f, 0.9f, 1.0f, 0.35f};
    Color DiamondColor{0.12f, 0.88f, 1.0f, 1};
    float beamHeight = 14;   // metres above the bay's floor
    float diamondHeight = 4; // metres, the diamond's centre, before bobbing
    float diamondSize = 1.6f;
    float spinSpeed = 90; // degrees a second
    // Where the edge arrow may stand, as shares of the screen (left, bottom, right, top): clear of
    // the buttons and gauges at the top and the driving controls at the bottom.
    Vec2 arrowMin{0.06f, 0.22f};
    Vec2 arrowMax{0.94f, 0.78f};
    // How far down from the top of the 1280 x 720 canvas the driving interface's buttons, gauges and
    // the top banner reach: the camera keeps the bay below it (a narrower window's canvas is taller,
    // so the band is a smaller share of its frame).
    float hudBottom = 134;

    void start() override;
    void update() override;

    // The diamond, whose centre is where the player should look (null before start or without a bay).
    GameObject* marker() const { return m_diamond.get(); }
    GameObject* bay() const { return m_bay.get(); }
    // Where the edge arrow goes for a marker projected at `ndc` (in front or not), as shares of the
    // screen, and which way it points (degrees, counter-clockwise from pointing right), for a
    // screen of shape `aspect`.
    struct EdgePlace {
        Vec2 at;
        float angle = 0;
    };
    EdgePlace edgePlace(Vec2 ndc, bool inFront, float aspect) const;

    static void describe(ClassBuilder<BayMarker>& c);

private:
    void build(GameObject& bay);
    void keepCameraClearOfTheHud();
    void placeArrow();

    Ref<GameObject> m_bay, m_diamond;
    Ref<finishscript> m_level;
    double m_age = 0;
};

} // namespace kb::game
