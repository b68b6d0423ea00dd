#pragma once
// The targeting a mobile-ads load carries. Built once per load with AdRequest::Builder; every
// setting can be read back, with the order in which the settings were applied.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kb::sdk {

enum class Gender { Unknown, Male, Female };

class AdRequest {
  public:
    class Builder {
      public:
        Builder& addTestDevice(std::string deviceId);
        Builder& addKeyword(std::string keyword);
        Builder& setGender(Gender gender);
        Builder& setBirthday(std::chrono::year_month_day birthday);
        Builder& tagForChildDirectedTreatment(bool childDirected);
        Builder& addExtra(std::string key, std::string value);
        // Each build gives a request with a serial of its own.
        AdRequest build() const;

      private:
        void applied(const char* what) { m_order.emplace_back(what); }
        std::vector<std::string> m_testDevices, m_keywords, m_order;
        std::optional<Gender> m_gender;
        std::optional<std::chrono::year_month_day> m_birthday;
        std::optional<bool> m_childDirected;
        std::vector<std::pair<std::string, std::string>> m_extras;
    };

    AdRequest() = default;
    const std::vector<std::string>& testDevices() const { return m_testDevices; }
    const std::vector<std::string>& keywords() const { return m_keywords; }
    std::optional<Gender> gender() const { return m_gender; }
    std::optional<std::chrono::year_month_day> birthday() const { return m_birthday; }
    std::optional<bool> childDirected() const { return m_childDirected; }
    const std::vector<std::pair<std::string, std::string>>& extras() const { return m_extras; }
    // "testDevice", "keyword", "gender", "birthday", "childDirected", "extra", in the order applied.
    const std::vector<std::string>& settingOrder() const { return m_order; }
    // Tells requests apart: 0 for a default-constructed one, unique per build() otherwise.
    uint64_t serial() const { return m_serial; }
    // Same settings in the same order, whatever the serial.
    bool sameSettings(const AdRequest& o) const;

  private:
    std::vector<std::string> m_testDevices, m_keywords, m_order;
    std::optional<Gender> m_gender;
    std::optional<std::chrono::year_month_day> m_birthday;
    std::optional<bool> m_childDirected;
    std::vector<std::pair<std::string, std::string>> m_extras;
    uint64_t m_serial = 0;
};

} // namespace kb::sdk
