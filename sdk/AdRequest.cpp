/*
 * Collects ad targeting in a builder and copies it into a request. Each setter stores its value,
 * notes the setting's name in a shared order list and returns the builder for chaining; build()
 * stamps the copy with a serial from a process-wide counter.
 */
#include "AdRequest.h"

#include <atomic>

namespace kb::sdk {

namespace {
// Starts at 1 because 0 marks a default-constructed request; atomic, so builds on different
// threads do not share a serial.
std::atomic<uint64_t> g_nextSerial{1};
}

AdRequest::Builder& AdRequest::Builder::addTestDevice(std::string deviceId) {
    m_testDevices.push_back(std::move(deviceId));
    applied("testDevice");
    return *this;
}
AdRequest::Builder& AdRequest::Builder::addKeyword(std::string keyword) {
    m_keywords.push_back(std::move(keyword));
    applied("keyword");
    return *this;
}
// A second call replaces the value but adds another "gender" to the order, so the request no
// longer equals one set once.
AdRequest::Builder& AdRequest::Builder::setGender(Gender gender) {
    m_gender = gender;
    applied("gender");
    return *this;
}
AdRequest::Builder& AdRequest::Builder::setBirthday(std::chrono::year_month_day birthday) {
    m_birthday = birthday;
    applied("birthday");
    return *this;
}
AdRequest::Builder& AdRequest::Builder::tagForChildDirectedTreatment(bool childDirected) {
    m_childDirected = childDirected;
    applied("childDirected");
    return *this;
}
AdRequest::Builder& AdRequest::Builder::addExtra(std::string key, std::string value) {
    m_extras.emplace_back(std::move(key), std::move(value));
    applied("extra");
    return *this;
}

// Copies rather than moves, so the builder keeps its settings and can build again.
AdRequest AdRequest::Builder::build() const {
    AdRequest r;
    r.m_testDevices = m_testDevices;
    r.m_keywords = m_keywords;
    r.m_order = m_order;
    r.m_gender = m_gender;
    r.m_birthday = m_birthday;
    r.m_childDirected = m_childDirected;
    r.m_extras = m_extras;
    r.m_serial = g_nextSerial.fetch_add(1);
    return r;
}

bool AdRequest::sameSettings(const AdRequest& o) const {
    return m_testDevices == o.m_testDevices && m_keywords == o.m_keywords && m_order == o.m_order &&
           m_gender == o.m_gender && m_birthday == o.m_birthday && m_childDirected == o.m_childDirected &&
           m_extras == o.m_extras;
}

} // namespace kb::sdk
