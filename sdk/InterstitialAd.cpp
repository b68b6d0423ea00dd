/*
 * Runs a full-screen ad through a shared AdUnit and its network. The network answers whether the
 * ad is loaded; this object keeps no load state of its own.
 */
#include "InterstitialAd.h"

#include "SimulatedAdNetwork.h"

namespace kb::sdk {

InterstitialAd::InterstitialAd(std::string unitId)
    : m_unit(std::make_shared<AdUnit>(AdUnit::currentNetwork(), AdFormat::Interstitial, std::move(unitId))) {
    if (auto n = m_unit->network()) n->attach(m_unit);
}

InterstitialAd::~InterstitialAd() { destroy(); }

void InterstitialAd::loadAd(const AdRequest& request) {
    if (destroyed()) return;
    if (auto n = m_unit->network()) n->load(*m_unit, request, m_unit->unitId());
}

bool InterstitialAd::isLoaded() const {
    if (destroyed()) return false;
    auto n = m_unit->network();
    // Without a network the ad counts as not loaded.
    return n && n->isLoaded(*m_unit);
}

void InterstitialAd::show() {
    if (destroyed()) return;
    if (auto n = m_unit->network()) n->show(*m_unit);
}

void InterstitialAd::destroy() {
    if (destroyed()) return;
    // The flag goes first, so the destructor's call after an explicit destroy() returns early.
    m_unit->markDestroyed();
    if (auto n = m_unit->network()) n->destroy(*m_unit);
}

} // namespace kb::sdk
