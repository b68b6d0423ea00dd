#include "BannerView.h"

#include "SdkRuntime.h"
#include "SimulatedAdNetwork.h"

namespace kb::sdk {

namespace {
SimulatedAdNetwork* network() {
    auto* rt = SdkRuntime::current();
    return rt ? &rt->ads() : nullptr;
}
} // namespace

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : m_unit(std::make_shared<AdUnit>(AdFormat::Banner, std::move(unitId), size, position)) {
    if (auto* n = network()) n->attach(m_unit);
}

BannerView::~BannerView() { destroy(); }

void BannerView::loadAd(const AdRequest& request) {
    if (destroyed()) return;
    if (auto* n = network()) n->load(*m_unit, request, m_unit->unitId());
}

void BannerView::show() {
    if (destroyed()) return;
    m_visible = true;
    if (auto* n = network()) n->show(*m_unit);
}

void BannerView::hide() {
    if (destroyed()) return;
    m_visible = false;
    if (auto* n = network()) n->hide(*m_unit);
}

void BannerView::destroy() {
    if (destroyed()) return;
    m_unit->markDestroyed();
    m_visible = false;
    if (auto* n = network()) n->destroy(*m_unit);
}

} // namespace kb::sdk
