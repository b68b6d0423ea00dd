/*
 * Drives one banner through a shared AdUnit, asking it for its network on each call and sending
 * nothing when that gives null. The constructor attaches the unit before any other call can reach
 * the network.
 */
#include "BannerView.h"

#include "SimulatedAdNetwork.h"

namespace kb::sdk {

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : m_unit(std::make_shared<AdUnit>(AdUnit::currentNetwork(), AdFormat::Banner, std::move(unitId), size, position)) {
    if (auto n = m_unit->network()) n->attach(m_unit);
}

BannerView::~BannerView() { destroy(); }

void BannerView::loadAd(const AdRequest& request) {
    if (destroyed()) return;
    if (auto n = m_unit->network()) n->load(*m_unit, request, m_unit->unitId());
}

void BannerView::show() {
    if (destroyed()) return;
    m_visible = true;
    if (auto n = m_unit->network()) n->show(*m_unit);
}

void BannerView::hide() {
    if (destroyed()) return;
    m_visible = false;
    if (auto n = m_unit->network()) n->hide(*m_unit);
}

void BannerView::destroy() {
    if (destroyed()) return;
    // Marked before the network is told, so a repeated destroy(), the destructor's included, stops
    // at the check above.
    m_unit->markDestroyed();
    m_visible = false;
    if (auto n = m_unit->network()) n->destroy(*m_unit);
}

} // namespace kb::sdk
