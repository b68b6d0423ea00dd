#include "InterstitialAd.h"

#include "SdkRuntime.h"
#include "SimulatedAdNetwork.h"

namespace kb::sdk {

namespace {
SimulatedAdNetwork* network() {
    auto* rt = SdkRuntime::current();
    return rt ? &rt->ads() : nullptr;
}
} // namespace

InterstitialAd::InterstitialAd(std::string unitId)
    : m_unit(std::make_shared<AdUnit>(AdFormat::Interstitial, std::move(unitId))) {
    if (auto* n = network()) n->attach(m_unit);
}

InterstitialAd::~InterstitialAd() { destroy(); }

void InterstitialAd::loadAd(const AdRequest& request) {
    if (destroyed()) return;
    if (auto* n = network()) n->load(*m_unit, request, m_unit->unitId());
}

bool InterstitialAd::isLoaded() const {
    if (destroyed()) return false;
    auto* n = network();
    return n && n->isLoaded(*m_unit);
}

void InterstitialAd::show() {
    if (destroyed()) return;
    if (auto* n = network()) n->show(*m_unit);
}

void InterstitialAd::destroy() {
    if (destroyed()) return;
    m_unit->markDestroyed();
    if (auto* n = network()) n->destroy(*m_unit);
}

} // namespace kb::sdk
